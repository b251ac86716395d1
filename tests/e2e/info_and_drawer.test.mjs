// The info card and the thumbnail drawer: their texts, the drawer's active tile and scrolling on
// a 400-item and a 100,000-item scan, jumping by click, and what Escape and the buttons store.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, launchBrowser, saveScreenshot, settle, startServer, storedSettings } from './support.mjs';
import {
  drawer,
  infoCard,
  infoValue,
  makeTree,
  openPage,
  serveFakeScan,
  stripState,
  tiles,
  waitForIndex,
} from './panels_support.mjs';

const LONG_PATH =
  'deep/very/long/path/with/many/segments/and-a-file-name-that-goes-on-and-on-for-quite-a-while.jpg';

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(() => browser?.close());

describe('info card', () => {
  let folder;
  let server;

  before(async () => {
    folder = makeTree(['a picture.jpg', 'clip.mp4', LONG_PATH]);
    server = await startServer({ dir: folder.path });
  });

  after(async () => {
    await server?.stop();
    folder?.remove();
  });

  async function openCard(t, viewport) {
    const page = await openPage(browser, t, { viewport });
    await page.goto(server.origin);
    await page.keyboard.press('i');
    await waitForIndex(page, '1 / 3');
    return page;
  }

  function rows(page) {
    return infoCard(page)
      .locator('.info-row')
      .evaluateAll((list) =>
        list.map((row) => {
          const value = row.querySelector('.label + *');
          return [row.querySelector('.label').textContent, value.className.replace(/\s*svelte-\S+/g, ''), value.textContent, value.title];
        }),
      );
  }

  test('a picture and a video show their rows; the time waits for a known length', async (t) => {
    const page = await openCard(t);
    const card = infoCard(page);
    assert.equal(await card.locator('.info-title').innerText(), 'MEDIA DETAILS');
    assert.equal(await card.locator('.info-close').getAttribute('title'), 'Close info overlay (I)');
    assert.deepEqual(await rows(page), [
      ['Index:', 'value font-mono', '1 / 3', ''],
      ['Name:', 'value font-mono highlight', 'a picture.jpg', 'a picture.jpg'],
      ['Path:', 'value path-val', 'a picture.jpg', 'a picture.jpg'],
      ['Type:', 'badge', 'IMAGE (JPG)', ''],
    ]);
    assert.equal(await card.locator('svg.info-type-icon.image-color').count(), 1);

    await page.keyboard.press('ArrowRight');
    await waitForIndex(page, '2 / 3');
    // No player runs in these tests, so the video's length stays unknown: no Duration line.
    assert.deepEqual(await rows(page), [
      ['Index:', 'value font-mono', '2 / 3', ''],
      ['Name:', 'value font-mono highlight', 'clip.mp4', 'clip.mp4'],
      ['Path:', 'value path-val', 'clip.mp4', 'clip.mp4'],
      ['Type:', 'badge', 'VIDEO (MP4)', ''],
    ]);
    assert.equal(await card.locator('svg.info-type-icon.video-color').count(), 1);
  });

  test('long names are cut with the full text in the title, paths keeping their end', async (t) => {
    const page = await openCard(t);
    await page.keyboard.press('ArrowLeft');
    await waitForIndex(page, '3 / 3');
    const look = await infoCard(page).evaluate((card) => {
      const name = card.querySelector('.highlight');
      const path = card.querySelector('.path-val');
      const pathBox = path.getBoundingClientRect();
      const textBox = path.firstElementChild.getBoundingClientRect();
      return {
        nameTitle: name.title,
        nameCut: name.scrollWidth > name.clientWidth,
        nameEllipsis: getComputedStyle(name).textOverflow,
        pathTitle: path.title,
        pathText: path.textContent,
        pathEllipsis: getComputedStyle(path).textOverflow,
        // Right to left: the text overflows at its start, and its end stays in the box.
        startHidden: textBox.left < pathBox.left - 1,
        endShown: Math.abs(textBox.right - pathBox.right) <= 1,
        cardWidth: card.getBoundingClientRect().width,
      };
    });
    const name = LONG_PATH.split('/').pop();
    assert.deepEqual(look, {
      nameTitle: name,
      nameCut: true,
      nameEllipsis: 'ellipsis',
      pathTitle: LONG_PATH,
      pathText: LONG_PATH,
      pathEllipsis: 'ellipsis',
      startHidden: true,
      endShown: true,
      cardWidth: 340,
    });
  });

  test('the close button hides the card and stores it', async (t) => {
    const page = await openCard(t);
    assert.equal(JSON.parse(await storedSettings(page)).showInfoOverlay, true);
    await infoCard(page).locator('.info-close').click();
    await infoCard(page).waitFor({ state: 'detached' });
    assert.equal(JSON.parse(await storedSettings(page)).showInfoOverlay, false);
  });

  test('the card fits wide and narrow windows', async (t) => {
    for (const width of [1280, 700]) {
      const page = await openCard(t, { width, height: 800 });
      await page.keyboard.press('ArrowLeft');
      await waitForIndex(page, '3 / 3');
      await animationsDone(page);
      const box = await infoCard(page).boundingBox();
      assert.deepEqual([box.x, box.y, box.width], [20, 20, Math.min(340, width - 40)]);
      await saveScreenshot(page, `dialog-info-${width}x800.png`);
    }
  });
});

describe('thumbnail drawer', () => {
  async function openScan(t, count, viewport) {
    const page = await openPage(browser, t, { viewport });
    await serveFakeScan(page, count, { videoEvery: 7 });
    return page;
  }

  // A server without a start-up folder serves the page; the made-up scan stands in for one.
  let server;
  before(async () => {
    server = await startServer();
  });
  after(() => server?.stop());

  async function showDrawer(page) {
    await page.goto(server.origin);
    await page.keyboard.press('i');
    await infoCard(page).waitFor();
    await page.keyboard.press('t');
    await drawer(page).waitFor();
  }

  // Brings tile `number` (from 1) into the strip by scrolling, then clicks it.
  async function jumpByClick(page, number) {
    await page.locator('.thumb-scroll').evaluate((strip, left) => (strip.scrollLeft = left), (number - 1) * 118 - 200);
    const tile = tiles(page).locator('.thumb-idx', { hasText: new RegExp(`^${number}$`) });
    await tile.click();
    const total = await infoValue(page, 'Index:').innerText();
    await waitForIndex(page, `${number} / ${total.split(' / ')[1]}`);
  }

  async function reopen(page) {
    await page.keyboard.press('t');
    await drawer(page).waitFor({ state: 'detached' });
    await page.keyboard.press('t');
    await drawer(page).waitFor();
    await settle(page);
  }

  test('tiles carry their titles, labels, lazy pictures and video placeholders', async (t) => {
    const page = await openScan(t, 400);
    await showDrawer(page);
    const d = drawer(page);
    assert.equal(await d.locator('.drawer-title').innerText(), 'MEDIA GALLERY (400 ITEMS)');
    const close = d.locator('.drawer-close');
    assert.deepEqual(
      [await close.getAttribute('title'), await close.getAttribute('aria-label')],
      ['Close thumbnail strip (T)', 'Close thumbnail strip'],
    );
    const first = await tiles(page).evaluateAll((list) =>
      list.slice(0, 8).map((tile) => {
        const img = tile.querySelector('.thumb-media img');
        return {
          active: tile.classList.contains('active'),
          title: tile.title,
          label: tile.getAttribute('aria-label'),
          picture: img && [img.getAttribute('loading'), img.getAttribute('src'), img.alt],
          tag: tile.querySelector('.video-thumb-placeholder .video-tag')?.textContent ?? null,
          info: [tile.querySelector('.thumb-idx').textContent, tile.querySelector('.thumb-name').textContent],
        };
      }),
    );
    assert.deepEqual(first[0], {
      active: true,
      title: '#1: photo-0.jpg',
      label: 'Jump to item 1: photo-0.jpg',
      picture: ['lazy', '/api/image/big-scan/0?w=128&h=128', 'photo-0.jpg'],
      tag: null,
      info: ['1', 'photo-0.jpg'],
    });
    assert.deepEqual(first[6], {
      active: false,
      title: '#7: clip-6.mp4',
      label: 'Jump to item 7: clip-6.mp4',
      picture: null,
      tag: 'MP4',
      info: ['7', 'clip-6.mp4'],
    });
    assert.equal(first.filter((tile) => tile.active).length, 1);
  });

  for (const { count, target } of [
    { count: 400, target: 250 },
    { count: 100_000, target: 50_000 },
  ]) {
    test(`opening on item ${target} of ${count} centres it; later steps move only the highlight`, async (t) => {
      const page = await openScan(t, count);
      await showDrawer(page);
      await jumpByClick(page, target);
      await reopen(page);

      const opened = await stripState(page);
      assert.equal(opened.active, String(target));
      assert.ok(Math.abs(opened.activeOffsetFromMiddle) <= 1, `off the middle by ${opened.activeOffsetFromMiddle} px`);
      assert.equal(opened.scrollWidth, count * 118 - 10, 'the strip keeps its full width');
      assert.ok(opened.tileCount < 60, `${opened.tileCount} tiles exist`);

      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await waitForIndex(page, `${target + 2} / ${count}`);
      const stepped = await stripState(page);
      assert.equal(stepped.active, String(target + 2));
      assert.equal(stepped.scrollLeft, opened.scrollLeft);
    });
  }

  test('scrolling to the far end of a 100,000-item strip shows its last tiles only', async (t) => {
    const page = await openScan(t, 100_000);
    await showDrawer(page);
    await page.locator('.thumb-scroll').evaluate((strip) => (strip.scrollLeft = strip.scrollWidth));
    await tiles(page).locator('.thumb-idx', { hasText: /^100000$/ }).waitFor();
    const state = await stripState(page);
    assert.ok(state.tileCount < 60, `${state.tileCount} tiles exist`);
    const last = await tiles(page).last().boundingBox();
    const strip = await page.locator('.thumb-scroll').boundingBox();
    assert.ok(Math.abs(last.x + last.width - (strip.x + strip.width)) <= 1, 'the last tile ends at the strip end');
  });

  test('Escape hides the drawer without storing it; the close button stores it', async (t) => {
    const page = await openScan(t, 400);
    await showDrawer(page);
    await page.keyboard.press('Escape');
    await drawer(page).waitFor({ state: 'detached' });
    assert.equal(JSON.parse(await storedSettings(page)).showThumbnails, true);

    await page.reload();
    await drawer(page).waitFor();
    await drawer(page).locator('.drawer-close').click();
    await drawer(page).waitFor({ state: 'detached' });
    assert.equal(JSON.parse(await storedSettings(page)).showThumbnails, false);
  });

  test('a tile click in shuffle mode jumps there and cuts the history after the current place', async (t) => {
    const page = await openScan(t, 400);
    await showDrawer(page);
    await page.keyboard.press('t');
    await drawer(page).waitFor({ state: 'detached' });
    await page.keyboard.press('s');

    const index = async () => Number((await infoValue(page, 'Index:').innerText()).split(' / ')[0]);
    // Runs in the page. The card is away for a moment while a drawn item's page is on its way.
    const shownNumberOtherThan = (previous) => {
      const value = document.querySelector('.info-row .value');
      return value !== null && value.textContent.split(' / ')[0] !== String(previous);
    };
    const shown = [1];
    for (let step = 0; step < 3; step++) {
      const before = await index();
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(shownNumberOtherThan, before);
      shown.push(await index());
    }
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await waitForIndex(page, `${shown[1]} / 400`);

    await page.keyboard.press('t');
    await drawer(page).waitFor();
    const target = await tiles(page).evaluateAll(
      (list, seen) => list.map((tile) => Number(tile.querySelector('.thumb-idx').textContent)).find((n) => !seen.includes(n)),
      shown,
    );
    await tiles(page).locator('.thumb-idx', { hasText: new RegExp(`^${target}$`) }).click();
    await waitForIndex(page, `${target} / 400`);
    assert.equal(await drawer(page).locator('.thumb-item.active .thumb-idx').innerText(), String(target));

    // The entries ahead of the place left are gone: back is the item before the jump, and
    // forward replays the jump, then draws an item not shown yet.
    await page.keyboard.press('ArrowLeft');
    await waitForIndex(page, `${shown[1]} / 400`);
    await page.keyboard.press('ArrowRight');
    await waitForIndex(page, `${target} / 400`);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(shownNumberOtherThan, target);
    assert.ok(![...shown, target].includes(await index()), 'a new item was drawn');
  });

  test('the drawer lays out at wide and narrow sizes', async (t) => {
    for (const width of [1280, 700]) {
      const page = await openScan(t, 400, { width, height: 800 });
      await showDrawer(page);
      await jumpByClick(page, 250);
      await reopen(page);
      await animationsDone(page);
      const box = await drawer(page).boundingBox();
      assert.deepEqual([box.x, box.width, box.y + box.height], [0, width, 800]);
      await saveScreenshot(page, `dialog-drawer-${width}x800.png`);
    }
  });
});
