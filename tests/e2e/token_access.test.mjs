// A server on every interface, opened in Chromium through its access link: the cookie carries
// the whole page (pictures, video seeking, the folder dialog, the drawer), and nothing works
// without it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { realpathSync } from 'node:fs';

import { launchBrowser, startServer } from './support.mjs';
import { makeMediaFolder, writeClip, writeJpeg } from './media_fixtures.mjs';
import { directoryDialog, drawer, tiles } from './panels_support.mjs';
import { videoState, waitForCounter, waitForPicture } from './slideshow_page.mjs';

const TOKEN = 'e2e-living-room-token-0042';

let folder;
let server;
let browser;

before(async () => {
  folder = makeMediaFolder([
    ['a-picture.jpg', (path) => writeJpeg(path)],
    ['b-clip.mp4', (path) => writeClip(path, { seconds: 4 })],
    ['more/c-picture.jpg', (path) => writeJpeg(path, { width: 320, height: 240 })],
  ]);
  server = await startServer({
    dir: folder.path,
    args: ['--host', '0.0.0.0'],
    env: { GLIMMERDECK_TOKEN: TOKEN, XDG_RUNTIME_DIR: folder.path },
  });
  browser = await launchBrowser({ args: ['--autoplay-policy=no-user-gesture-required'] });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  folder?.remove();
});

test('without the link the page says where to find it', async (t) => {
  const context = await browser.newContext();
  t.after(() => context.close());
  const page = await context.newPage();
  const response = await page.goto(server.origin);
  assert.equal(response.status(), 401);
  assert.match(await page.locator('body').innerText(), /console/);
});

test('the link opens the whole slideshow with its cookie', async (t) => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const refused = [];
  page.on('response', (response) => {
    if (response.status() === 401) refused.push(response.url());
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));

  await page.goto(`${server.origin}/?token=${TOKEN}`);
  // The token leaves the address bar at once; the cookie stays out of the page's reach.
  assert.equal(page.url(), `${server.origin}/`);
  const [cookie] = await context.cookies();
  assert.equal(cookie.value, TOKEN);
  assert.equal(cookie.httpOnly, true);
  assert.equal(cookie.sameSite, 'Strict');
  assert.equal(await page.evaluate(() => document.cookie), '');

  // The picture, then the video, which seeks to its middle and plays on from there.
  await page.locator('.hud-wrapper').waitFor({ state: 'attached' });
  await waitForPicture(page);
  await page.keyboard.press('ArrowRight');
  await waitForCounter(page, 2);
  await page.locator('.video-wrapper video').waitFor();
  await page.waitForFunction(() => document.querySelector('.video-wrapper video')?.readyState >= 1);
  const middle = await page.locator('.video-wrapper video').evaluate(async (video) => {
    const seeked = new Promise((resolve) => video.addEventListener('seeked', resolve, { once: true }));
    video.currentTime = video.duration / 2;
    await seeked;
    return video.currentTime;
  });
  await page.waitForFunction((from) => document.querySelector('.video-wrapper video').currentTime > from + 0.2, middle);
  assert.ok((await videoState(page)).duration > 3);

  // The folder dialog lists the shared folder, and scanning a folder in it plays its picture.
  await page.keyboard.press('o');
  const dialog = directoryDialog(page);
  await dialog.locator('.dir-name', { hasText: 'more' }).waitFor();
  assert.deepEqual(await dialog.locator('.shortcut-pill').allInnerTexts(), [
    realpathSync(folder.path).split('/').pop(),
  ]);
  await dialog.locator('.dir-item', { hasText: 'more' }).click();
  await page.waitForFunction(
    (expected) => document.querySelector('.modal-card .input-bar input')?.value === expected,
    `${realpathSync(folder.path)}/more`,
  );
  await dialog.locator('.btn-primary').click();
  await dialog.waitFor({ state: 'detached' });
  await waitForPicture(page);

  // The drawer's thumbnails load through the same cookie.
  await page.keyboard.press('t');
  await drawer(page).waitFor();
  await page.waitForFunction(() => {
    const images = [...document.querySelectorAll('.thumb-media img')];
    return images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);
  });
  assert.equal(await tiles(page).count(), 1);

  assert.deepEqual(refused, []);
  assert.deepEqual(errors, []);
});
