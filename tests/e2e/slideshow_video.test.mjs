// Videos in the slideshow, in a real browser: playing to the end, refused sound, the scrubber,
// and letting go of the connection of a video that is no longer shown.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { pngBytes, serveMediaFolder, writeClip } from './media_fixtures.mjs';
import {
  counter,
  isPlaying,
  openSlideshow,
  waitForCounter,
  waitForPicture,
  videoState,
} from './slideshow_page.mjs';
import { launchBrowser, storedSettings } from './support.mjs';

let browser;

before(async () => {
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

after(async () => {
  await browser?.close();
});

const picture = pngBytes({ width: 320, height: 200 });

function waitForVideo(page, predicate, arg, timeout = 20_000) {
  return page.waitForFunction(
    ([check, value]) => {
      const video = document.querySelector('.video-wrapper video');
      // The predicate travels as text: the page cannot share the test's functions.
      return video !== null && new Function('video', 'value', `return ${check}`)(video, value);
    },
    [predicate, arg],
    { timeout },
  );
}

describe('a video in the show', () => {
  test('plays to its end and the show advances', async (t) => {
    const server = await serveMediaFolder(t, [['a.mp4', (p) => writeClip(p, { seconds: 1 })], ['b.png', picture]]);
    // A one-second clip can be over before the test looks at it on a busy machine, so the page
    // records how far it played.
    const page = await openSlideshow(t, browser, server.origin, {
      init: () => {
        window.playedVideo = { furthest: 0, ended: false };
        document.addEventListener('timeupdate', (event) => {
          window.playedVideo.furthest = Math.max(window.playedVideo.furthest, event.target.currentTime);
        }, true);
        document.addEventListener('ended', () => (window.playedVideo.ended = true), true);
      },
    });
    await waitForCounter(page, 2);
    await waitForPicture(page);
    assert.equal(await isPlaying(page), true);
    const played = await page.evaluate(() => window.playedVideo);
    assert.ok(played.ended && played.furthest > 0.9, `played ${JSON.stringify(played)}`);
  });

  test('the scrubber seeks by click and by arrow keys without changing the item', async (t) => {
    const server = await serveMediaFolder(t, [
      ['a.mp4', (p) => writeClip(p, { seconds: 12 })],
      ['b.png', picture],
    ]);
    // The info card shows the same position in its own form.
    const page = await openSlideshow(t, browser, server.origin, { settings: { showInfoOverlay: true } });
    await waitForVideo(page, 'video.duration > 0 && video.currentTime > 0');
    await page.keyboard.press(' ');
    assert.equal(await isPlaying(page), false);
    await waitForVideo(page, 'video.paused');
    assert.equal(await page.locator('.video-badge').textContent(), 'MP4 NATIVE');
    assert.equal(await page.locator('link[rel="prefetch"]').getAttribute('href'), '/api/image/initial/1?w=1280&h=960');

    const track = page.getByRole('slider', { name: 'Video scrubber' });
    const box = await track.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    let state = await videoState(page);
    assert.ok(Math.abs(state.currentTime - state.duration / 2) < 0.3, `at ${state.currentTime}`);
    assert.equal(await isPlaying(page), false, 'the click did not reach the stage');

    await track.focus();
    const middle = state.currentTime;
    await page.keyboard.press('ArrowRight');
    assert.ok(Math.abs((await videoState(page)).currentTime - (middle + 5)) < 0.3);
    await page.keyboard.press('ArrowRight');
    state = await videoState(page);
    assert.ok(Math.abs(state.currentTime - state.duration) < 0.3, `clamped to the end: ${JSON.stringify(state)}`);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.ok((await videoState(page)).currentTime < 0.3, 'clamped to the start');
    assert.equal(await counter(page), 1);
    assert.equal(await isPlaying(page), false);

    await waitForVideo(page, `document.querySelector('.video-time').textContent === '0:00 / 0:12'`);
    // At position 0 the card writes no time yet, where the scrubber writes 0:00.
    await waitForVideo(page, `[...document.querySelectorAll('.info-row')].some((row) => row.textContent.replace(/\\s+/g, ' ').trim() === 'Duration: --:-- / 0:12')`);
    assert.equal(await track.getAttribute('aria-valuemax'), String((await videoState(page)).duration));
  });

  test('stepping through thirty videos leaves at most two media responses open', async (t) => {
    // One clip large enough that it is still downloading when left, under thirty names.
    const entries = [['v00.mp4', (p) => writeClip(p, { seconds: 20, size: '640x360', videoBitrate: '3M' })]];
    for (let i = 1; i < 30; i++) entries.push([`v${String(i).padStart(2, '0')}.mp4`, 'v00.mp4']);
    entries.push(['z.png', picture]);
    const server = await serveMediaFolder(t, entries);

    const open = new Set();
    const page = await openSlideshow(t, browser, server.origin, { settings: { isMuted: true } });
    const isMedia = (request) => request.url().includes('/api/media/');
    page.on('request', (request) => isMedia(request) && open.add(request));
    page.on('requestfinished', (request) => open.delete(request));
    page.on('requestfailed', (request) => open.delete(request));
    const waitForOpenAtMost = async (limit) => {
      const deadline = Date.now() + 10_000;
      while (open.size > limit && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      return open.size;
    };

    for (let step = 2; step <= 30; step++) {
      await waitForVideo(page, 'video.readyState >= 2');
      await page.keyboard.press('ArrowRight');
      await waitForCounter(page, step);
      assert.ok((await waitForOpenAtMost(2)) <= 2, `after step ${step}: ${[...open].map((r) => r.url())}`);
    }

    // From a video to a picture: the video's download stops.
    await waitForVideo(page, 'video.readyState >= 2');
    await page.keyboard.press('ArrowRight');
    await waitForPicture(page);
    assert.equal(await waitForOpenAtMost(0), 0, `still open: ${[...open].map((r) => r.url())}`);
  });
});

describe('sound refused by the browser', () => {
  let strictBrowser;

  before(async () => {
    strictBrowser = await launchBrowser({ args: ['--autoplay-policy=document-user-activation-required'] });
  });

  after(async () => {
    await strictBrowser?.close();
  });

  test('plays the video muted with a banner that unmutes it', async (t) => {
    const server = await serveMediaFolder(t, [['a.mp4', (p) => writeClip(p, { seconds: 8 })], ['b.png', picture]]);
    const page = await openSlideshow(t, strictBrowser, server.origin);
    const banner = page.getByRole('button', { name: 'Audio muted by browser. Click to unmute' });
    await banner.waitFor();
    await waitForVideo(page, 'video.muted && !video.paused && video.currentTime > 0');
    const mute = page.getByRole('button', { name: 'Toggle mute' });
    assert.equal(await mute.getAttribute('title'), 'Unmute (M)');
    assert.match(await mute.getAttribute('class'), /\bactive\b/);
    assert.equal(await storedSettings(page), null, 'the forced mute is not stored');

    // It bounces for ever, so it never counts as stable; a real click is still a user gesture.
    await banner.click({ force: true });
    await banner.waitFor({ state: 'detached' });
    await waitForVideo(page, '!video.muted && !video.paused');
    assert.equal(await mute.getAttribute('title'), 'Mute (M)');
    assert.equal(await isPlaying(page), true, 'the banner click did not reach the stage');
  });
});
