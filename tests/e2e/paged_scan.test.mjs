// Large folders in the browser against the real server: jumps into item pages the page has not
// read yet, a scan's live count and its cancel, and a slideshow whose scan the server dropped.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, saveScreenshot, startServer } from './support.mjs';
import { makeMediaFolder, pngBytes, writeJpeg } from './media_fixtures.mjs';
import { isPlaying, openSlideshow, progress, waitForCounter } from './slideshow_page.mjs';
import { directoryDialog, drawer, infoValue } from './panels_support.mjs';

const TOTAL = 1_500;
const nameAt = (index) => `f${String(index).padStart(4, '0')}.${REAL[index]?.ext ?? 'jpg'}`;
// The few real pictures, each of a size of its own; every other file is empty.
const REAL = {
  0: { ext: 'jpg', width: 64, height: 48 },
  1234: { ext: 'png', width: 96, height: 40 },
  1499: { ext: 'png', width: 40, height: 96 },
};

function bigFolder() {
  return makeMediaFolder(
    Array.from({ length: TOTAL }, (_, index) => {
      const real = REAL[index];
      if (!real) return [nameAt(index), Buffer.alloc(0)];
      if (real.ext === 'jpg') return [nameAt(index), (path) => writeJpeg(path, real)];
      return [nameAt(index), pngBytes(real)];
    }),
  );
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

const SETTINGS = { intervalSeconds: 300, showInfoOverlay: true };

async function scanIdOf(page) {
  const src = await page.locator('.image-wrapper img').getAttribute('src');
  return decodeURIComponent(/\/api\/\w+\/([^/]+)\//.exec(src)[1]);
}

async function serverItem(origin, scanId, index) {
  const response = await fetch(`${origin}/api/scans/${encodeURIComponent(scanId)}/items?offset=${index}&limit=1`);
  const { items } = await response.json();
  return items[0];
}

// The stage, the counter and the info card all show item `index`, and nothing else.
async function assertShows(page, origin, scanId, index) {
  await waitForCounter(page, index + 1);
  const item = await serverItem(origin, scanId, index);
  assert.equal(item.name, nameAt(index));
  await infoValue(page, 'Name:').filter({ hasText: new RegExp(`^${item.name}$`) }).waitFor();
  assert.equal(await infoValue(page, 'Index:').innerText(), `${index + 1} / ${TOTAL}`);
  const img = page.locator('.image-wrapper img');
  assert.equal(await img.getAttribute('alt'), item.name);
  const src = await img.getAttribute('src');
  assert.match(src, new RegExp(`^/api/\\w+/${encodeURIComponent(scanId)}/${item.id}(\\?|$)`));
  const real = REAL[index];
  if (real) {
    await page.locator('.image-wrapper.loaded img').waitFor();
    const size = await img.evaluate((element) => [element.naturalWidth, element.naturalHeight]);
    assert.deepEqual(size, [real.width, real.height]);
  }
}

describe('jumps into pages not read yet', () => {
  let folder;
  let server;
  before(async () => {
    folder = bigFolder();
    server = await startServer({ dir: folder.path });
  });
  after(async () => {
    await server?.stop();
    folder?.remove();
  });

  test('a drawer click shows the right picture, name and counter', async (t) => {
    const page = await openSlideshow(t, browser, server.origin, { settings: SETTINGS });
    await page.locator('.image-wrapper.loaded img').waitFor();
    const scanId = await scanIdOf(page);
    await page.keyboard.press('t');
    await drawer(page).waitFor();
    await page.locator('.thumb-scroll').evaluate((strip) => (strip.scrollLeft = 1233 * 118 - 300));
    const tile = drawer(page).getByRole('button', { name: `Jump to item 1235: ${nameAt(1234)}` });
    await tile.click();
    await assertShows(page, server.origin, scanId, 1234);
  });

  test('← from the first item and shuffle draws show the right item each time', async (t) => {
    const page = await openSlideshow(t, browser, server.origin, { settings: SETTINGS });
    await page.locator('.image-wrapper.loaded img').waitFor();
    const scanId = await scanIdOf(page);
    await page.keyboard.press('ArrowLeft');
    await assertShows(page, server.origin, scanId, TOTAL - 1);

    await page.keyboard.press('s');
    const seen = new Set([TOTAL - 1]);
    let outsideFirstPage = 0;
    for (let step = 0; step < 6; step++) {
      const before = Number(await page.locator('.counter-curr').textContent());
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(
        (previous) => document.querySelector('.counter-curr')?.textContent !== String(previous),
        before,
      );
      const index = Number(await page.locator('.counter-curr').textContent()) - 1;
      assert.ok(!seen.has(index), `item ${index} drawn twice in one cycle`);
      seen.add(index);
      if (index >= 200) outsideFirstPage++;
      await assertShows(page, server.origin, scanId, index);
    }
    assert.ok(outsideFirstPage > 0, 'no draw left the first page');
  });
});

// A walk slowed on the server, so that the count and the cancel can be watched.
describe('a slow scan from the dialog', () => {
  let shown;
  let slow;
  let server;
  before(async () => {
    shown = makeMediaFolder([
      ['a.jpg', (path) => writeJpeg(path, { width: 64, height: 48 })],
      ['b.jpg', (path) => writeJpeg(path, { width: 48, height: 64 })],
    ]);
    slow = makeMediaFolder(
      Array.from({ length: 40 }, (_, folder) =>
        Array.from({ length: 50 }, (_, file) => [`d${folder}/p${file}.jpg`, Buffer.alloc(0)]),
      ).flat(),
    );
    server = await startServer({ dir: shown.path, args: ['--test-scan-delay-us', '20000'] });
  });
  after(async () => {
    await server?.stop();
    shown?.remove();
    slow?.remove();
  });

  const mainButton = (page) => directoryDialog(page).locator('.btn-primary');
  const countShown = async (page) => {
    const text = await mainButton(page).innerText();
    const match = /^Scanning… ([\d,]+) files?$/.exec(text);
    return match ? Number(match[1].replace(/,/g, '')) : null;
  };

  async function jobWhenEnded(origin, jobId) {
    for (;;) {
      const job = await (await fetch(`${origin}/api/scan-jobs/${jobId}`)).json();
      if (job.state !== 'running') return job;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async function startSlowScan(page) {
    await page.keyboard.press('o');
    const field = directoryDialog(page).locator('.input-bar input');
    await directoryDialog(page).locator('.btn-primary:not([disabled])').waitFor();
    await field.fill(slow.path);
    const started = page.waitForResponse((response) => response.url().endsWith('/api/scan-jobs'));
    await mainButton(page).click();
    const { job_id: jobId } = await (await started).json();
    return jobId;
  }

  test('shows a rising count, and Cancel stops the job and keeps the show playing', async (t) => {
    const page = await openSlideshow(t, browser, server.origin, { settings: SETTINGS });
    await page.clock.resume();  // the dialog polls the job on the page's own timers
    await page.locator('.image-wrapper.loaded img').waitFor();
    const jobId = await startSlowScan(page);

    // The count rises while the walk goes on.
    await page.waitForFunction(() => /Scanning… [1-9]/.test(document.querySelector('.modal-card .btn-primary').textContent));
    const first = await countShown(page);
    await page.waitForFunction(
      (earlier) => {
        const match = /Scanning… ([\d,]+)/.exec(document.querySelector('.modal-card .btn-primary').textContent);
        return match && Number(match[1].replace(/,/g, '')) > earlier;
      },
      first,
    );
    const later = await countShown(page);
    assert.ok(later > first && later < 2_000, `count went from ${first} to ${later}`);

    // A request sent with keepalive may outlive the page's own view of it, so the server is
    // asked how the job ended.
    const stopped = page.waitForRequest((request) => request.method() === 'DELETE');
    await directoryDialog(page).getByRole('button', { name: 'Cancel' }).click();
    assert.equal((await stopped).url(), `${server.origin}/api/scan-jobs/${jobId}`);
    await directoryDialog(page).waitFor({ state: 'detached' });
    const job = await jobWhenEnded(server.origin, jobId);
    assert.equal(job.state, 'cancelled');
    assert.ok(job.found < 2_000, `the walk went on to ${job.found}`);

    // The show behind goes on: the same scan, the same item, its time still running.
    assert.equal(await infoValue(page, 'Index:').innerText(), '1 / 2');
    assert.equal(await infoValue(page, 'Name:').innerText(), 'a.jpg');
    assert.equal(await isPlaying(page), true);
    const before = await progress(page);
    await page.waitForFunction(
      (earlier) => Number.parseFloat(document.querySelector('.progress-bar-fill').style.width) > earlier,
      before,
    );
  });

  test('the dialog while scanning, at wide and narrow sizes', async (t) => {
    for (const width of [1280, 700]) {
      const page = await openSlideshow(t, browser, server.origin, { settings: SETTINGS, viewport: { width, height: 800 } });
      await page.clock.resume();
      await page.locator('.image-wrapper.loaded img').waitFor();
      await startSlowScan(page);
      await page.waitForFunction(() => /Scanning… [1-9]/.test(document.querySelector('.modal-card .btn-primary').textContent));
      await saveScreenshot(page, `dialog-scanning-${width}x800.png`);
      const stopped = page.waitForRequest((request) => request.method() === 'DELETE');
      await page.keyboard.press('Escape');
      await stopped;
    }
  });
});

describe('a slideshow whose scan the server dropped', () => {
  let folder;
  let server;
  before(async () => {
    folder = bigFolder();
    server = await startServer();
  });
  after(async () => {
    await server?.stop();
    folder?.remove();
  });

  async function openStartScreen(t, viewport = { width: 1280, height: 800 }) {
    const context = await browser.newContext({ viewport });
    t.after(() => context.close());
    await context.addInitScript(
      (settings) => localStorage.setItem('slideshow_settings', settings),
      JSON.stringify(SETTINGS),
    );
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    t.after(() => assert.deepEqual(errors, [], 'the page threw'));
    await page.goto(server.origin);
    return page;
  }

  // Scans the big folder through the dialog, then pushes that scan out of the server's store
  // with newer ones, and steps back from the first item into a page not read yet.
  async function loseTheScan(page) {
    await page.locator('.empty-hero').waitFor();
    await page.keyboard.press('o');
    const field = directoryDialog(page).locator('.input-bar input');
    await directoryDialog(page).locator('.btn-primary:not([disabled])').waitFor();
    await field.fill(folder.path);
    await directoryDialog(page).locator('.btn-primary').click();
    await directoryDialog(page).waitFor({ state: 'detached' });
    await page.locator('.image-wrapper.loaded img').waitFor();
    for (let scan = 0; scan < 8; scan++) {
      const response = await fetch(`${server.origin}/api/scan`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ path: folder.path, recursive: false }),
      });
      assert.equal(response.status, 200);
      await response.arrayBuffer();
    }
    await page.keyboard.press('ArrowLeft');
  }

  test('says so and offers a new scan', async (t) => {
    const page = await openStartScreen(t);
    await loseTheScan(page);
    const notice = page.getByRole('alert').filter({ hasText: 'no longer on the server' });
    await notice.waitFor();
    assert.equal(
      await notice.locator('p').innerText(),
      "This folder's scan is no longer on the server. Scan the folder again to go on.",
    );
    await notice.getByRole('button', { name: 'Scan Again' }).click();
    await directoryDialog(page).waitFor();
    await directoryDialog(page).locator('.btn-primary:not([disabled])').waitFor();
    await directoryDialog(page).locator('.input-bar input').fill(folder.path);
    await directoryDialog(page).locator('.btn-primary').click();
    await directoryDialog(page).waitFor({ state: 'detached' });
    await notice.waitFor({ state: 'detached' });
    await waitForCounter(page, 1);
  });

  test('the notice at wide and narrow sizes', async (t) => {
    for (const width of [1280, 700]) {
      const page = await openStartScreen(t, { width, height: 800 });
      await loseTheScan(page);
      await page.getByRole('alert').filter({ hasText: 'no longer on the server' }).waitFor();
      await saveScreenshot(page, `session-dropped-${width}x800.png`);
    }
  });
});
