// Drawer opening cost in headless Chromium: from the T key press to the first frame with the
// current tile in view, on a 100,000-item and a 1,000,000-item scan (current item near the end,
// beyond the width a browser can give one element) beside a 400-item one in the same run; plus
// the tile elements in the page and the renderer's JS heap once the drawer is open.
//   node bench/drawer_open.mjs   (GLIMMERDECK_BINARY and RUNS may be set)
import { launchBrowser, startServer } from '../tests/e2e/support.mjs';
import { serveFakeScan } from '../tests/e2e/panels_support.mjs';

const runs = Number(process.env.RUNS ?? 9);
const SCANS = [
  { count: 400, target: 250 },
  { count: 100_000, target: 50_000 },
  { count: 1_000_000, target: 990_000 },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Arms a capture listener for the next T press, then resolves with the milliseconds from that
// press to the first animation frame in which the active tile lies inside the strip.
function armProbe(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const onKey = (event) => {
          if (event.key !== 't') return;
          window.removeEventListener('keydown', onKey, true);
          const pressed = performance.now();
          const check = () => {
            const strip = document.querySelector('.thumb-scroll');
            const tile = strip?.querySelector('.thumb-item.active');
            if (tile) {
              const outer = strip.getBoundingClientRect();
              const inner = tile.getBoundingClientRect();
              if (inner.left >= outer.left && inner.right <= outer.right) {
                resolve(performance.now() - pressed);
                return;
              }
            }
            requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        };
        window.addEventListener('keydown', onKey, true);
        window.__probeArmed = true;
      }),
  );
}

async function preparePage(browser, origin, { count, target }) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await serveFakeScan(page, count);
  // The page's address makes the target current; the drawer opens once on it, then closes.
  await page.goto(`${origin}/#/s/big-scan/${target - 1}`);
  await page.keyboard.press('t');
  await page.locator('.thumb-item.active .thumb-idx', { hasText: String(target) }).waitFor();
  await page.keyboard.press('t');
  await page.locator('.thumb-scroll').waitFor({ state: 'detached' });
  return { context, page };
}

async function timeOpening(page) {
  const probe = armProbe(page);
  await page.waitForFunction(() => window.__probeArmed === true);
  await page.evaluate(() => (window.__probeArmed = false));
  await page.keyboard.press('t');
  const elapsed = await probe;
  await page.keyboard.press('t');
  await page.locator('.thumb-scroll').waitFor({ state: 'detached' });
  return elapsed;
}

async function heapAfterOpening(context, page) {
  await page.keyboard.press('t');
  await page.locator('.thumb-item.active').waitFor();
  const cdp = await context.newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const tiles = await page.locator('.thumb-item').count();
  const elements = await page.evaluate(() => document.getElementsByTagName('*').length);
  return { heapMiB: usedSize / 1048576, tiles, elements };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const pages = [];
  for (const scan of SCANS) pages.push({ scan, ...(await preparePage(browser, server.origin, scan)), times: [] });
  // Warm up once, then alternate so both sizes meet the same machine load.
  for (const entry of pages) await timeOpening(entry.page);
  for (let run = 0; run < runs; run++) {
    for (const entry of pages) entry.times.push(await timeOpening(entry.page));
  }
  const results = [];
  for (const entry of pages) results.push({ ...entry, ...(await heapAfterOpening(entry.context, entry.page)) });

  for (const { scan, times, tiles, elements, heapMiB } of results) {
    console.log(
      `drawer open, ${String(scan.count).padStart(6)} items (item ${scan.target} current): ` +
        `${median(times).toFixed(1).padStart(6)} ms median of ${runs} (min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)}); ` +
        `${tiles} tiles, ${elements} elements; JS heap ${heapMiB.toFixed(1)} MiB after opening`,
    );
  }
  const baseline = median(results[0].times);
  for (const { scan, times } of results.slice(1)) {
    const ratio = median(times) / baseline;
    console.log(`ratio ${scan.count.toLocaleString('en')} / 400 items: ${ratio.toFixed(2)} (target <= 1.5)`);
  }
} finally {
  await browser.close();
  await server.stop();
}
