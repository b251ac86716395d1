// What the page does with the server's start-up scan: a folder with pictures leaves the start
// screen for the slideshow, an empty folder keeps it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, makeFolder, settle, startServer, storedSettings } from './support.mjs';

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

async function serve(t, files) {
  const folder = makeFolder(files);
  const server = await startServer({ dir: folder.path });
  t.after(async () => {
    await server.stop();
    folder.remove();
  });
  return server;
}

// Opens the page and waits until it has applied the answer to its start-up scan request.
async function openAfterStartupScan(t, origin) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(() => assert.deepEqual(errors, [], 'the page threw'));
  const answered = page.waitForResponse('**/api/scans/initial');
  await page.goto(origin);
  const response = await answered;
  const body = await response.json();
  await settle(page);
  return { page, body };
}

describe('a start-up folder', () => {
  test('with pictures shows the slideshow instead of the start screen', async (t) => {
    const server = await serve(t, ['b.png', 'a.png', 'nested/c.jpg']);
    const { page, body } = await openAfterStartupScan(t, server.origin);
    assert.equal(body.total, 3);
    assert.equal(body.items.length, 3);

    assert.equal(await page.locator('main.app-container').count(), 1);
    assert.equal(await page.locator('.empty-hero').count(), 0);

    // The page-wide keys still work over the slideshow.
    await page.keyboard.press('?');
    await page.getByRole('dialog', { name: 'Keyboard Shortcuts' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Keyboard Shortcuts' }).waitFor({ state: 'detached' });
    await page.keyboard.press('T');
    assert.equal(JSON.parse(await storedSettings(page)).showThumbnails, true);
  });

  test('without media counts as none: the start screen shows', async (t) => {
    const server = await serve(t, []);
    const { page, body } = await openAfterStartupScan(t, server.origin);
    assert.equal(body.total, 0);
    assert.equal(await page.locator('.empty-hero').count(), 1);
  });
});
