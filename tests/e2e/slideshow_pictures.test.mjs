// The slideshow over pictures in a real browser: the slide timer, the interval popover, the
// control bar hiding itself, broken pictures and videos, and fast stepping.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { BROKEN_PICTURE, BROKEN_VIDEO, pngBytes, serveMediaFolder } from './media_fixtures.mjs';
import {
  counter,
  isPlaying,
  openSlideshow,
  progress,
  waitForCounter,
  waitForPicture,
} from './slideshow_page.mjs';
import { launchBrowser, storedSettings } from './support.mjs';

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

const colours = [
  [168, 85, 247],
  [56, 189, 248],
  [99, 102, 241],
  [34, 197, 94],
];

function pictures(count, { noise = false } = {}) {
  return Array.from({ length: count }, (_, i) => [
    `pic${String(i).padStart(2, '0')}.png`,
    // Each picture has its own width, so the one on screen can be told apart.
    pngBytes({ width: 320 + i * 8, height: 200, rgb: colours[i % colours.length], noise }),
  ]);
}

// The page clock stands still until the test runs it, which makes timer tests exact and instant.
async function openOnPicture(t, server, settings = { intervalSeconds: 300 }) {
  const page = await openSlideshow(t, browser, server.origin, { settings });
  await waitForPicture(page);
  return page;
}

describe('the slide timer', () => {
  test('advances a picture after its interval, and pause keeps the fraction reached', async (t) => {
    const server = await serveMediaFolder(t, pictures(3));
    const page = await openOnPicture(t, server, { intervalSeconds: 1 });
    await page.clock.runFor(950);
    assert.equal(await counter(page), 1);
    await page.clock.runFor(100);
    await waitForCounter(page, 2);
    assert.equal(await isPlaying(page), true);

    await page.clock.runFor(400);
    await page.keyboard.press(' ');
    assert.equal(await isPlaying(page), false);
    const held = await progress(page);
    assert.ok(Math.abs(held - 40) <= 5, `at ${held} %`);
    // Longer than the interval: playing, the show would have stepped.
    await page.clock.runFor(60_000);
    assert.equal(await progress(page), held);
    assert.equal(await counter(page), 2);

    await page.keyboard.press(' ');
    await page.clock.runFor(100);
    const resumed = await progress(page);
    assert.ok(resumed > held && resumed <= held + 15, `resuming does not jump: ${held} % to ${resumed} %`);
    await page.clock.runFor(1_000);
    await waitForCounter(page, 3);
  });

  test('with one item the step buttons are disabled and the rest are not', async (t) => {
    const server = await serveMediaFolder(t, pictures(1));
    const page = await openSlideshow(t, browser, server.origin);
    const disabled = await page
      .locator('.hud-bar button')
      .evaluateAll((buttons) => buttons.map((b) => [b.getAttribute('aria-label') ?? b.title, b.disabled]));
    assert.deepEqual(
      disabled.filter(([, off]) => off).map(([name]) => name),
      ['Previous slide', 'Next slide', 'Skip to next item'],
    );
    assert.equal(disabled.length, 12);
    const counterParts = await page.locator('.media-counter span').allTextContents();
    assert.deepEqual(counterParts, ['1', '/', '1']);
  });
});

describe('the interval popover', () => {
  async function openPopover(page) {
    await page.getByRole('button', { name: 'Configure slideshow interval' }).click();
    return page.getByRole('dialog', { name: 'Slideshow Speed Selector' });
  }

  test('a preset restarts the picture at the new interval and closes', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openOnPicture(t, server, { intervalSeconds: 30 });
    // The pointer resting on the bar holds it shown through the long run of the clock.
    await page.locator('.media-counter').hover();
    const start = await progress(page);
    await page.clock.runFor(24_000);
    assert.ok(Math.abs((await progress(page)) - start - 80) < 1, `at ${await progress(page)} %`);
    const popover = await openPopover(page);
    assert.equal(await popover.locator('.preset-btn.active').textContent(), '30s');
    await popover.getByRole('button', { name: '10s', exact: true }).click();
    await popover.waitFor({ state: 'detached' });
    assert.equal(await progress(page), 0, 'the picture starts again');
    await page.clock.runFor(5_000);
    assert.ok(Math.abs((await progress(page)) - 50) < 1, `at ${await progress(page)} %`);
    assert.equal(await counter(page), 1);
    assert.equal(await page.locator('.hud-btn-time .btn-text').textContent(), '10s');
    assert.equal(JSON.parse(await storedSettings(page)).intervalSeconds, 10);
  });

  test('the custom field takes values from one second, clamps to 300 and keeps what was typed', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 10 } });
    const label = page.locator('.hud-btn-time .btn-text');
    let popover = await openPopover(page);
    const field = popover.getByLabel('Custom:');
    assert.equal(await field.inputValue(), '10');

    for (const refused of ['0.5', '0']) {
      await field.fill(refused);
      await field.press('Enter');
      assert.equal(await popover.isVisible(), true, `${refused} leaves the popover open`);
      assert.equal(await label.textContent(), '10s', `${refused} changes nothing`);
    }

    await field.fill('500');
    await field.press('Enter');
    await popover.waitFor({ state: 'detached' });
    assert.equal(await label.textContent(), '300s');
    popover = await openPopover(page);
    assert.equal(await popover.getByLabel('Custom:').inputValue(), '500');

    await popover.getByLabel('Custom:').fill('2.5');
    await popover.getByLabel('Custom:').press('Enter');
    await popover.waitFor({ state: 'detached' });
    assert.equal(await label.textContent(), '2.5s');
    popover = await openPopover(page);
    assert.equal(await popover.locator('.preset-btn.active').count(), 0);
  });

  test('closes only through its own button, and the toggle keeps it open', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openSlideshow(t, browser, server.origin);
    const popover = await openPopover(page);
    await popover.getByLabel('Advance video on finish').click();
    assert.equal(JSON.parse(await storedSettings(page)).videoAutoAdvanceOnEnd, false);
    await page.locator('.hud-btn-folder').hover();
    await page.mouse.click(20, 20);
    assert.equal(await popover.isVisible(), true);
    await page.getByRole('button', { name: 'Configure slideshow interval' }).click();
    await popover.waitFor({ state: 'detached' });
  });
});

describe('the control bar hiding', () => {
  const barShown = (page) =>
    page.locator('.hud-wrapper').evaluate((bar) => bar.classList.contains('visible'));
  const pointerHidden = (page) =>
    page.locator('main').evaluate((main) => main.classList.contains('hide-cursor'));

  test('goes with the pointer after 3.5 s of stillness and comes back on movement', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openOnPicture(t, server);
    await page.mouse.move(600, 300);
    await page.clock.runFor(3400);
    assert.equal(await barShown(page), true);
    await page.clock.runFor(200);
    assert.equal(await barShown(page), false);
    assert.equal(await pointerHidden(page), true);

    await page.mouse.move(610, 310);
    assert.equal(await barShown(page), true);
    assert.equal(await pointerHidden(page), false);

    // A key wakes it too.
    await page.clock.runFor(3600);
    assert.equal(await barShown(page), false);
    await page.keyboard.press('i');
    assert.equal(await barShown(page), true);
  });

  test('never hides while paused or while the pointer rests on it', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openOnPicture(t, server);
    await page.keyboard.press(' ');
    assert.equal(await isPlaying(page), false);
    await page.clock.runFor(10_000);
    assert.equal(await barShown(page), true);
    assert.equal(await pointerHidden(page), false);

    await page.keyboard.press(' ');
    await page.locator('.media-counter').hover();
    await page.clock.runFor(10_000);
    assert.equal(await barShown(page), true);
    await page.mouse.move(600, 200);
    await page.clock.runFor(3600);
    assert.equal(await barShown(page), false);
  });
});

describe('the stage', () => {
  for (const [kind, name, content, message] of [
    ['picture', 'a-broken.jpg', BROKEN_PICTURE, 'Failed to load image "a-broken.jpg"'],
    ['video', 'a-broken.mp4', BROKEN_VIDEO, 'Failed to play video "a-broken.mp4"'],
  ]) {
    test(`a broken ${kind} shows the error box, fences its keys and gives way after the interval`, async (t) => {
      const server = await serveMediaFolder(t, [[name, content], ...pictures(2)]);
      const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 2 } });
      const box = page.getByRole('alert');
      await box.waitFor();
      assert.equal(await box.locator('p').textContent(), message);
      assert.equal(await page.locator('.media-loader').count(), 0);

      // Clicks and keys inside the box reach neither the stage nor the page's shortcuts.
      await box.click();
      await box.focus();
      await page.keyboard.press(' ');
      assert.equal(await isPlaying(page), true);

      // Paused, the show waits on the broken item; playing, it goes on after the interval.
      await page.locator('.hud-btn-play').click();
      assert.equal(await isPlaying(page), false);
      await page.clock.runFor(10_000);
      assert.equal(await counter(page), 1);
      await page.locator('.hud-btn-play').click();
      await page.clock.runFor(1_900);
      assert.equal(await counter(page), 1);
      assert.ok(Math.abs((await progress(page)) - 95) <= 5, `at ${await progress(page)} %`);
      await page.clock.runFor(150);
      await waitForCounter(page, 2);
      await waitForPicture(page);
      assert.equal(await box.count(), 0);
    });
  }

  test('"Skip to Next" steps on from a broken picture', async (t) => {
    const server = await serveMediaFolder(t, [['a-broken.jpg', BROKEN_PICTURE], ...pictures(1)]);
    const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 300 } });
    await page.getByRole('button', { name: 'Skip to Next', exact: true }).click();
    await waitForCounter(page, 2);
    assert.equal(await isPlaying(page), true);
  });

  test('a click toggles play and a double click leaves the play state as it was', async (t) => {
    const server = await serveMediaFolder(t, pictures(2));
    const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 300 } });
    const stage = page.getByRole('button', { name: /^Media Viewer/ });
    await stage.click({ position: { x: 300, y: 300 } });
    assert.equal(await isPlaying(page), false);
    await stage.dblclick({ position: { x: 300, y: 300 } });
    assert.equal(await isPlaying(page), false);
    await stage.press('Enter');
    assert.equal(await isPlaying(page), true);
  });

  test('prefetches the next picture in list order', async (t) => {
    const server = await serveMediaFolder(t, pictures(3));
    const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 300 } });
    const link = page.locator('link[rel="prefetch"]');
    assert.equal(await link.getAttribute('href'), '/api/image/initial/1?w=1280&h=960');
    assert.equal(await link.getAttribute('as'), 'image');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await link.getAttribute('href'), '/api/image/initial/0?w=1280&h=960');
  });

  test('holding the right arrow over twenty pictures leaves the one the counter names', async (t) => {
    // Large noisy pictures take long enough to load that earlier answers arrive late.
    const server = await serveMediaFolder(t, pictures(24, { noise: true }));
    const page = await openSlideshow(t, browser, server.origin, { settings: { intervalSeconds: 300 } });
    await waitForPicture(page);
    await page.keyboard.down('ArrowRight');
    for (let repeat = 0; repeat < 20; repeat++) {
      await page.keyboard.down('ArrowRight');
    }
    await page.keyboard.up('ArrowRight');
    const shown = await counter(page);
    assert.equal(shown, 22);

    await waitForPicture(page);
    const picture = await page.locator('.image-wrapper img').evaluate((img) => ({
      width: img.naturalWidth,
      src: img.getAttribute('src'),
      complete: img.complete,
    }));
    assert.deepEqual(picture, {
      width: 320 + (shown - 1) * 8,
      src: `/api/image/initial/${shown - 1}?w=1280&h=960`,
      complete: true,
    });
  });
});
