// Two tabs of one browser on the same slideshow: a setting changed in either reaches the other,
// and neither tab's change is lost when both write.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { makeTree } from './panels_support.mjs';
import { launchBrowser, pauseClock, startServer, storedSettings } from './support.mjs';

let folder;
let server;
let browser;

before(async () => {
  folder = makeTree(['a.jpg', 'b.jpg', 'c.jpg']);
  server = await startServer({ dir: folder.path });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  folder?.remove();
});

// Two tabs of one context. The second is deaf when asked: a listener registered before the
// page's own holds every storage event back, as when both tabs write at the same moment.
async function openTabs(t, { deafSecond = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  t.after(() => context.close());
  await pauseClock(context);
  const tabs = [];
  for (let i = 0; i < 2; i++) {
    const page = await context.newPage();
    if (deafSecond && i === 1) {
      await page.addInitScript(() =>
        window.addEventListener('storage', (event) => event.stopImmediatePropagation()),
      );
    }
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    t.after(() => assert.deepEqual(errors, [], 'the page threw'));
    await page.goto(server.origin);
    await page.locator('.hud-wrapper').waitFor({ state: 'attached' });
    tabs.push(page);
  }
  return tabs;
}

const buttonActive = (page, name) =>
  page.getByRole('button', { name, exact: true }).evaluate((button) => button.classList.contains('active'));

function waitForButton(page, name, active) {
  return page.waitForFunction(
    ([label, expected]) =>
      document.querySelector(`button[aria-label="${label}"]`)?.classList.contains('active') === expected,
    [name, active],
  );
}

const stored = async (page) => JSON.parse(await storedSettings(page));

test('a tab follows the settings another tab changes', async (t) => {
  const [a, b] = await openTabs(t);
  await a.keyboard.press('s');
  await a.keyboard.press('i');
  await waitForButton(b, 'Toggle shuffle', true);
  await b.getByRole('region', { name: 'Media Information' }).waitFor();

  await b.keyboard.press('m');
  await waitForButton(a, 'Toggle mute', true);
  assert.deepEqual(await stored(a), {
    intervalSeconds: 5,
    shuffle: true,
    videoAutoAdvanceOnEnd: true,
    isMuted: true,
    showInfoOverlay: true,
    showThumbnails: false,
  });
});

test('a tab that has not heard of the other tab change yet keeps it when it writes', async (t) => {
  const [a, b] = await openTabs(t, { deafSecond: true });
  await a.keyboard.press('t');
  await a.getByRole('region', { name: 'Thumbnail Drawer' }).waitFor();
  await a.keyboard.press('s');
  assert.equal(await buttonActive(b, 'Toggle shuffle'), false);

  await b.keyboard.press('m');
  assert.deepEqual(await stored(b), {
    intervalSeconds: 5,
    shuffle: true,
    videoAutoAdvanceOnEnd: true,
    isMuted: true,
    showInfoOverlay: false,
    showThumbnails: true,
  });
  // What it wrote, it shows.
  assert.equal(await buttonActive(b, 'Toggle shuffle'), true);
  await b.getByRole('region', { name: 'Thumbnail Drawer' }).waitFor();
});
