// Browser-test helpers for the folder dialog, the info card and the drawer: folder trees, a page
// that reports its own errors, made-up scans of any size and locators for the three panels.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pauseClock, TINY_PNG } from './support.mjs';

// Builds a tree under a new temporary folder: names ending in "/" are folders, others files.
// Returns the canonical root, as the server will report it.
export function makeTree(entries) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'glimmerdeck-panels-')));
  for (const entry of entries) {
    const path = join(root, entry);
    if (entry.endsWith('/')) {
      mkdirSync(path, { recursive: true });
    } else {
      mkdirSync(join(path, '..'), { recursive: true });
      writeFileSync(path, TINY_PNG);
    }
  }
  return { path: root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// A fresh context per test (empty local storage); page errors and console errors fail the test.
// Without a start-up folder the server answers the start-up scan with 404, which the browser
// logs by itself; `expectedErrors` lists further URL endings whose failures a test provokes.
// The page clock stands still, so a slideshow behind the panels never steps by itself.
export async function openPage(browser, t, { viewport = { width: 1280, height: 800 }, expectedErrors = [] } = {}) {
  const context = await browser.newContext({ viewport });
  t.after(() => context.close());
  await pauseClock(context);
  const page = await context.newPage();
  const problems = [];
  const expected = ['/api/scans/initial', ...expectedErrors];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    const url = message.location().url ?? '';
    const known = expected.some((ending) => url.includes(ending));
    if (message.type() === 'error' && !known) problems.push(message.text());
  });
  t.after(() => assert.deepEqual(problems, [], 'the page reported errors'));
  return page;
}

function fakeItem(id, videoEvery) {
  const video = videoEvery > 0 && id % videoEvery === videoEvery - 1;
  const name = video ? `clip-${id}.mp4` : `photo-${id}.jpg`;
  return {
    id,
    name,
    relative_path: `album/${name}`,
    kind: video ? 'video' : 'image',
    extension: video ? 'mp4' : 'jpg',
  };
}

// A made-up scan whose items are made when asked for, so that millions cost nothing up front.
export function fakeScan(count, { scanId = 'big-scan', videoEvery = 0 } = {}) {
  const slice = (offset, limit) => {
    const items = [];
    for (let id = Math.max(0, offset); id < Math.min(count, offset + limit); id++) items.push(fakeItem(id, videoEvery));
    return items;
  };
  return { scan_id: scanId, root_path: '/made/up', total: count, slice };
}

const PAGE_LIMIT = 200;

// Serves a made-up start-up scan of `count` items as the server's paged reading does (the
// summary with the first page, then any range), and a tiny picture for every media and picture
// URL. Returns the ranges the page asked for.
export async function serveFakeScan(page, count, options) {
  const { slice, ...scan } = fakeScan(count, options);
  const ranges = [];
  const json = (route, body) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(body) });
  // The start-up scan, and the same scan by its own id as the page's address names it.
  const summaryPaths = ['/api/scans/initial', `/api/scans/${encodeURIComponent(scan.scan_id)}`];
  await page.route(
    (url) => summaryPaths.includes(url.pathname),
    (route) => json(route, { ...scan, items: slice(0, PAGE_LIMIT), warnings: [] }),
  );
  await page.route(
    (url) => /^\/api\/scans\/[^/]+\/items$/.test(url.pathname),
    (route) => {
      const query = new URL(route.request().url()).searchParams;
      const offset = Number(query.get('offset') ?? 0);
      const limit = Math.min(1000, Number(query.get('limit') ?? PAGE_LIMIT));
      ranges.push([offset, limit]);
      return json(route, { offset, items: slice(offset, limit) });
    },
  );
  await page.route(/\/api\/(media|image)\//, (route) =>
    route.fulfill({ status: 200, contentType: 'image/png', body: TINY_PNG }),
  );
  return { ranges };
}

// Holds every request matching `pattern` (a glob or a URL predicate), and `method` when given,
// until the test releases it; `arrived(count)` resolves once `count` requests are held.
export async function holdRequests(page, pattern, { method } = {}) {
  const held = [];
  const waiters = [];
  await page.route(pattern, async (route) => {
    if (method && route.request().method() !== method) return route.fallback();
    let release;
    const gate = new Promise((resolve) => (release = resolve));
    held.push({ request: route.request(), release });
    for (const waiter of waiters.splice(0)) waiter();
    await gate;
    await route.continue();
  });
  return {
    held,
    async arrived(count) {
      while (held.length < count) await new Promise((resolve) => waiters.push(resolve));
    },
  };
}

export const directoryDialog = (page) => page.getByRole('dialog', { name: 'Select Directory' });
export const infoCard = (page) => page.getByRole('region', { name: 'Media Information' });
export const drawer = (page) => page.getByRole('region', { name: 'Thumbnail Drawer' });
export const tiles = (page) => drawer(page).locator('.thumb-item');

// The value of one info card row, by its label ("Index:", "Name:" ...).
export function infoValue(page, label) {
  return infoCard(page)
    .locator('.info-row', { has: page.locator('.label', { hasText: label }) })
    .locator('.label + *');
}

// Waits until the info card shows `text` as its index, e.g. "3 / 10".
export async function waitForIndex(page, text) {
  await infoValue(page, 'Index:').filter({ hasText: new RegExp(`^${text.replace(/[/]/g, '\\/')}$`) }).waitFor();
}

// The strip's geometry and which tile is active, read in one go.
export function stripState(page) {
  return page.evaluate(() => {
    const strip = document.querySelector('.thumb-scroll');
    const box = strip.getBoundingClientRect();
    const active = strip.querySelector('.thumb-item.active');
    const activeBox = active?.getBoundingClientRect();
    return {
      scrollLeft: strip.scrollLeft,
      scrollWidth: strip.scrollWidth,
      tileCount: document.querySelectorAll('.thumb-item').length,
      active: active?.querySelector('.thumb-idx').textContent ?? null,
      activeOffsetFromMiddle: activeBox
        ? activeBox.left + activeBox.width / 2 - (box.left + box.width / 2)
        : null,
    };
  });
}
