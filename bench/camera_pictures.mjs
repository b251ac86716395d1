// The slideshow on camera-size pictures in headless Chromium at 1280 x 800, each figure beside
// the same on 256 x 171 pictures from the same run (a fresh server and browser per case):
//  - a right-arrow press to the next picture painted, after a 1.5 s look at each picture, median
//    (target: camera <= 1.5 x small, with and without embedded thumbnails);
//  - the drawer: T press to every visible tile painted (target with thumbnails: <= 2.0 x small;
//    without: <= 3 s), the longest frame in that time and the two frames after it (target
//    without thumbnails: <= 150 ms), and the browser's memory added by opening it (target:
//    <= 2 x small + 64 MiB).
// Also saves screenshots of the stage and the drawer on camera pictures.
//   node bench/camera_pictures.mjs   (GLIMMERDECK_BINARY, STEPS, COUNT may be set)
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, saveScreenshot, startServer } from '../tests/e2e/support.mjs';

const repo = fileURLToPath(new URL('..', import.meta.url));
const steps = Number(process.env.STEPS ?? 30);
const LOOK_MS = 1500;
const VIEWPORT = { width: 1280, height: 800 };
const MiB = 1024 * 1024;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const signedMiB = (bytes) => `${bytes < 0 ? '' : '+'}${(bytes / MiB).toFixed(0)} MiB`;
const sleep = (millis) => new Promise((resolve) => setTimeout(resolve, millis));

const cache = execFileSync(join(repo, 'bench/make_slideshow_pictures.sh'), {
  encoding: 'utf8',
  stdio: ['ignore', 'pipe', 'inherit'],
}).trim();
const CASES = [
  { name: 'small', label: '256-px pictures', dir: join(cache, 'small') },
  { name: 'thumbs', label: 'camera JPEGs with thumbnails', dir: join(cache, 'camera-thumbs') },
  { name: 'bare', label: 'camera JPEGs without thumbnails', dir: join(cache, 'camera-bare') },
];

// Proportional memory of a process and all its descendants (Chromium's browser, renderers,
// GPU and utility processes), from /proc.
function treeMemory(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = new Set([rootPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  let bytes = 0;
  for (const pid of tree) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      bytes += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) * 1024;
    } catch {
      // Gone meanwhile.
    }
  }
  return bytes;
}

// The Chromium started last by this process (Playwright's launch is our child).
function chromiumPid() {
  const ours = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent === process.pid && stat.includes('(chrom')) ours.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return Math.max(...ours);
}

async function withCase(dir, run) {
  const server = await startServer({ dir });
  const browser = await launchBrowser();
  const pid = chromiumPid();
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    await page.goto(server.origin);
    await page.locator('.image-wrapper.loaded img').waitFor({ timeout: 60_000 });
    await page.keyboard.press(' '); // paused: only the bench steps
    return await run(page, { pid, context });
  } finally {
    await context.close();
    await browser.close();
    await server.stop();
  }
}

// Arms a probe for the next key press: resolves with the time from the press to the first frame
// in which `ready()` holds, plus the longest frame from the press to two frames after that.
function armFrameProbe(page, key, ready) {
  return page.evaluate(
    ([key, readySource]) =>
      new Promise((resolve) => {
        const isReady = new Function(`return (${readySource})()`);
        window.addEventListener(
          'keydown',
          (event) => {
            if (event.key !== key) return;
            const pressed = performance.now();
            let last = pressed;
            let longest = 0;
            let readyAt = null;
            let after = 0;
            const frame = (now) => {
              longest = Math.max(longest, now - last);
              last = now;
              if (readyAt === null && isReady()) readyAt = now;
              if (readyAt !== null && ++after > 2) {
                resolve({ elapsed: readyAt - pressed, longestFrame: longest });
                return;
              }
              requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
          },
          { capture: true, once: true },
        );
        window.__probeArmed = true;
      }),
    [key, ready.toString()],
  );
}

async function pressWithProbe(page, key, ready) {
  await page.evaluate(() => (window.__probeArmed = false));
  const probe = armFrameProbe(page, key, ready);
  await page.waitForFunction(() => window.__probeArmed === true);
  await page.keyboard.press(key);
  return probe;
}

// The stage shows a new, fully loaded picture (the old source is in `data-bench-was`).
function stagePainted() {
  if (document.querySelector('.error-container')) return true; // a refused picture: counted, not waited for
  const img = document.querySelector('.image-wrapper.loaded img');
  return Boolean(img && img.complete && img.naturalWidth > 0 && img.currentSrc !== document.body.dataset.benchWas);
}

// Every tile that shows inside the strip has its picture settled (decoded, or failed: those are
// counted apart, so that a refused tile cannot stall the run).
function visibleTilesPainted() {
  const strip = document.querySelector('.thumb-scroll');
  if (!strip) return false;
  const box = strip.getBoundingClientRect();
  const tiles = [...strip.querySelectorAll('.thumb-item')].filter((tile) => {
    const rect = tile.getBoundingClientRect();
    return rect.right > box.left && rect.left < box.right;
  });
  return tiles.length > 0 && tiles.every((tile) => {
    const img = tile.querySelector('img');
    return !img || img.complete;
  });
}

function failedVisibleTiles(page) {
  return page.evaluate(() => {
    const box = document.querySelector('.thumb-scroll').getBoundingClientRect();
    return [...document.querySelectorAll('.thumb-item img')].filter((img) => {
      const rect = img.getBoundingClientRect();
      return rect.right > box.left && rect.left < box.right && img.naturalWidth === 0;
    }).length;
  });
}

async function stepMedian(page) {
  const times = [];
  for (let step = 0; step < steps; step++) {
    await sleep(LOOK_MS);
    await page.evaluate(() => (document.body.dataset.benchWas = document.querySelector('.image-wrapper img').currentSrc));
    const { elapsed } = await pressWithProbe(page, 'ArrowRight', stagePainted);
    trace("step", step, elapsed);
    times.push(elapsed);
  }
  return median(times);
}

async function drawerOpening(page, { pid }, screenshot) {
  // Tile 30 or so in the middle of the strip, so that tiles lie on both sides.
  await page.evaluate(() => window.scrollTo(0, 0));
  for (let i = 0; i < 29; i++) await page.keyboard.press('ArrowRight');
  await page.locator('.image-wrapper.loaded img').waitFor();
  await sleep(LOOK_MS);
  const before = treeMemory(pid);
  const { elapsed, longestFrame } = await pressWithProbe(page, 't', visibleTilesPainted);
  await sleep(500);
  const grown = treeMemory(pid) - before;
  const failed = await failedVisibleTiles(page);
  if (screenshot) await saveScreenshot(page, screenshot);
  return { elapsed, longestFrame, grown, failed };
}

const trace = process.env.TRACE ? (...args) => console.error(...args) : () => {};
const results = {};
for (const { name, label, dir } of CASES) {
  trace(name, "step");
  const step = await withCase(dir, async (page) => {
    if (name === 'thumbs') await saveScreenshot(page, 'camera-stage-1280x800.png');
    return stepMedian(page);
  });
  trace(name, "drawer");
  const drawer = await withCase(dir, (page, handles) =>
    drawerOpening(page, handles, name === 'bare' ? 'camera-drawer-1280x800.png' : null),
  );
  results[name] = { step, ...drawer };
  console.log(
    `${label.padEnd(32)} step ${ms(step).padStart(7)} median of ${steps}; drawer: visible tiles ` +
      `${ms(drawer.elapsed).padStart(7)}, longest frame ${ms(drawer.longestFrame)}, ` +
      `browser memory ${signedMiB(drawer.grown)}` +
      (drawer.failed ? `; ${drawer.failed} visible tiles FAILED to load` : ''),
  );
}

const { small, thumbs, bare } = results;
const allowance = (2 * small.grown + 64 * MiB) / MiB;
console.log(
  `step ratio to 256-px pictures: with thumbnails ${(thumbs.step / small.step).toFixed(2)}, ` +
    `without ${(bare.step / small.step).toFixed(2)} (target <= 1.5)`,
);
console.log(`drawer ratio with thumbnails: ${(thumbs.elapsed / small.elapsed).toFixed(2)} (target <= 2.0)`);
console.log(
  `drawer without thumbnails: tiles ${ms(bare.elapsed)} (target <= 3000 ms), ` +
    `longest frame ${ms(bare.longestFrame)} (target <= 150 ms)`,
);
console.log(
  `drawer memory: with thumbnails ${signedMiB(thumbs.grown)}, without ` +
    `${signedMiB(bare.grown)} (target <= ${allowance.toFixed(0)} MiB = 2 x small + 64)`,
);
