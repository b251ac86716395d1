// The page's address keeps the place: a picture named on the command line, reload, back and
// forward between folders chosen in the dialog, a link from a second start, and a scan the
// server no longer holds.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { binary, launchBrowser, makeFolder, saveScreenshot, SETTINGS_KEY, startServer } from './support.mjs';
import { directoryDialog, openPage } from './panels_support.mjs';
import { waitForCounter } from './slideshow_page.mjs';

const run = promisify(execFile);
const GONE_ID = '00000000-0000-4000-8000-000000000000';

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

async function serve(t, { files = [], args = [], dir = true } = {}) {
  const folder = makeFolder(files);
  const server = await startServer({ dir: dir ? folder.path : undefined, args: args.map((a) => a(folder.path)) });
  t.after(async () => {
    await server.stop();
    folder.remove();
  });
  return { server, folder };
}

// A long slide time, so that the show stays where the test puts it.
async function openStill(t) {
  const page = await openPage(browser, t);
  // The address follows a step after a short pause of the page's own timers.
  await page.clock.resume();
  await page.addInitScript(
    (key) => localStorage.setItem(key, JSON.stringify({ intervalSeconds: 300 })),
    SETTINGS_KEY,
  );
  return page;
}

const hash = (page) => page.evaluate(() => location.hash);

function waitForHash(page, pattern) {
  return page.waitForFunction((source) => new RegExp(source).test(location.hash), pattern.source);
}

// The item on the stage, by the media or picture URL it loads (a picture's carries its box).
function waitForMedia(page, scanId, index) {
  const wanted = `/${encodeURIComponent(scanId)}/${index}`;
  return page.waitForFunction(
    (path) => [...document.querySelectorAll('.image-wrapper img, .video-wrapper video')].some((media) => {
      const source = media.currentSrc || media.src;
      if (!source) return false;
      const { pathname } = new URL(source);
      return /^\/api\/(media|image)\//.test(pathname) && pathname.endsWith(path);
    }),
    wanted,
  );
}

const historyLength = (page) => page.evaluate(() => history.length);

async function chooseFolder(page, path) {
  await page.keyboard.press('o');
  const dialog = directoryDialog(page);
  const field = dialog.locator('.input-bar input');
  await field.fill(path);
  await field.press('Enter');
  await page.waitForFunction(
    (expected) => document.querySelector('.modal-card .input-bar input')?.value === expected &&
      !document.querySelector('.loading-state'),
    path,
  );
  await dialog.locator('.btn-primary').click();
  await dialog.waitFor({ state: 'detached' });
}

describe('a picture named on the command line', () => {
  test('starts the show at that picture', async (t) => {
    const { server } = await serve(t, {
      files: ['a.png', 'b.png', 'c.png', 'd.png', 'deeper/e.png'],
      dir: false,
      args: [(root) => `${root}/c.png`],
    });
    // The line follows the banner, so it may not be out yet.
    const [, link] = await server.waitForOutput(/Starting the show at: (\S+)/);
    assert.equal(link, `${server.origin}/#/s/initial/2`);
    const page = await openPage(browser, t);
    await page.goto(link);
    await waitForCounter(page, 3);
    await waitForMedia(page, 'initial', 2);
    assert.equal(await page.locator('.counter-total').textContent(), '4');
    assert.equal(await hash(page), '#/s/initial/2');
  });
});

describe('the address follows the show', () => {
  test('a reload shows the same item, and steps do not add history entries', async (t) => {
    const { server } = await serve(t, { files: ['1.png', '2.png', '3.png', '4.png', '5.png'] });
    const page = await openStill(t);
    await page.goto(server.origin);
    await waitForHash(page, /^#\/s\/initial\/0$/);
    const entries = await historyLength(page);
    for (let step = 0; step < 3; step++) await page.keyboard.press('ArrowRight');
    await waitForCounter(page, 4);
    await waitForHash(page, /^#\/s\/initial\/3$/);
    assert.equal(await historyLength(page), entries);

    await page.reload();
    await waitForCounter(page, 4);
    await waitForMedia(page, 'initial', 3);
    assert.equal(await hash(page), '#/s/initial/3');
  });

  test('back and forward move between the folders chosen in the dialog', async (t) => {
    const { server, folder } = await serve(t, {
      files: ['1.png', '2.png', '3.png', 'other/x.png', 'other/y.png', 'third/z.png'],
    });
    const page = await openStill(t);
    await page.goto(server.origin);
    await waitForHash(page, /^#\/s\/initial\/0$/);
    await page.keyboard.press('ArrowRight');
    await waitForHash(page, /^#\/s\/initial\/1$/);

    await chooseFolder(page, `${folder.path}/other`);
    await waitForHash(page, /^#\/s\/[0-9a-f-]{36}\/0$/);
    const other = await hash(page);
    await page.keyboard.press('ArrowRight');
    await waitForCounter(page, 2);
    await waitForHash(page, /^#\/s\/[0-9a-f-]{36}\/1$/);
    await chooseFolder(page, `${folder.path}/third`);
    await waitForHash(page, /^#\/s\/[0-9a-f-]{36}\/0$/);
    const third = await hash(page);
    assert.notEqual(third.split('/')[2], other.split('/')[2]);

    await page.goBack();
    await waitForHash(page, /\/1$/);
    assert.equal(await hash(page), other.replace(/\/0$/, '/1'));
    await waitForCounter(page, 2);
    assert.equal(await page.locator('.counter-total').textContent(), '2');

    await page.goBack();
    assert.equal(await hash(page), '#/s/initial/1');
    await waitForCounter(page, 2);
    await page.waitForFunction(() => document.querySelector('.counter-total')?.textContent === '6');

    await page.goForward();
    await page.goForward();
    assert.equal(await hash(page), third);
    await page.waitForFunction(() => document.querySelector('.counter-total')?.textContent === '1');
  });
});

describe('a link from a second start', () => {
  test('shows the handed-over folder at the named picture', async (t) => {
    const { server, folder } = await serve(t, { files: ['1.png', 'more/a.png', 'more/b.png', 'more/c.png'] });
    const port = new URL(server.origin).port;
    const { stdout } = await run(binary, [`${folder.path}/more/b.png`, '--no-open', '--port', port]);
    const link = /Showing them at: (\S+)/.exec(stdout)[1];
    const scanId = /#\/s\/([^/]+)\/1$/.exec(link)[1];
    const page = await openPage(browser, t);
    await page.goto(link);
    await waitForCounter(page, 2);
    await waitForMedia(page, scanId, 1);
    assert.equal(await page.locator('.counter-total').textContent(), '3');
  });
});

describe('an address whose scan is gone', () => {
  test('shows the start-up scan with a short notice', async (t) => {
    const { server } = await serve(t, { files: ['1.png', '2.png'] });
    const page = await openPage(browser, t, { expectedErrors: ['/api/scans/'] });
    await page.goto(`${server.origin}/#/s/${GONE_ID}/1`);
    await page.getByRole('status').getByText('no longer on the server').waitFor();
    await waitForHash(page, /^#\/s\/initial\/0$/);
    await waitForCounter(page, 1);
    for (const [width, height] of [[1280, 800], [700, 800], [390, 844]]) {
      await page.setViewportSize({ width, height });
      await saveScreenshot(page, `address-gone-${width}x${height}.png`);
    }
    await page.getByRole('button', { name: 'Dismiss' }).click();
    await page.getByRole('status').waitFor({ state: 'detached' });
  });

  test('opens the folder dialog when there is no start-up scan', async (t) => {
    const { server } = await serve(t, { dir: false });
    const page = await openPage(browser, t, { expectedErrors: ['/api/scans/'] });
    await page.goto(`${server.origin}/#/s/${GONE_ID}/0`);
    await page.getByRole('status').getByText('Choose a folder').waitFor();
    await directoryDialog(page).waitFor();
    await page.waitForFunction(() => location.hash === '');
    await saveScreenshot(page, 'address-gone-no-start-up-1280x800.png');
  });
});
