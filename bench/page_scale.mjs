// What a huge folder costs the page, on the real server and Debian's Chromium: a start-up scan
// of 1,000,000 files beside one of 400 files of the same shape, in the same run.
//  - page load to the first picture painted (target: ratio <= 1.5);
//  - the page's JS heap after a full collection, once the first picture shows
//    (target: at most the 400-file heap + 16 MiB);
//  - a right-arrow step to the next picture painted, median (target: ratio <= 1.5).
//   node bench/page_scale.mjs   (GLIMMERDECK_BINARY, GLIMMERDECK_BENCH_DATA, RUNS and
//                                 GLIMMERDECK_LARGE_TREE_FILES may be set)
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from '../tests/e2e/support.mjs';
import { heapAfterGc, PICTURE_WATCH, timeSteps } from './page_probes.mjs';

const makeTree = fileURLToPath(new URL('./make_scan_tree.sh', import.meta.url));
const runs = Number(process.env.RUNS ?? 5);
const largeFiles = Number(process.env.GLIMMERDECK_LARGE_TREE_FILES ?? 1_000_000);
const data = process.env.GLIMMERDECK_BENCH_DATA ?? join(tmpdir(), 'glimmerdeck-bench');
const STEPS = 30;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

function tree(files) {
  return execFileSync(makeTree, [data], {
    encoding: 'utf8',
    env: { ...process.env, GLIMMERDECK_TREE_FILES: String(files) },
  }).trim();
}

// The tree's files are empty: the leading pictures, in the server's order, become one real
// 1920 x 1080 JPEG each, the same bytes in both trees. Returns how many lead the order.
async function makeLeadingPicturesReal(origin, jpeg) {
  const scan = await (await fetch(`${origin}/api/scans/initial?limit=${STEPS + 2}`)).json();
  let count = 0;
  while (count < scan.items.length && scan.items[count].kind === 'image') {
    copyFileSync(jpeg, join(scan.root_path, scan.items[count].relative_path));
    count++;
  }
  return { total: scan.total, pictures: count };
}

async function loadToFirstPicture(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(PICTURE_WATCH);
  await page.goto(origin);
  await page.waitForFunction(() => window.__picturePainted !== null, null, { timeout: 120_000 });
  const painted = await page.evaluate(() => window.__picturePainted);
  return { context, page, painted };
}

async function measure(browser, dir, jpeg) {
  const server = await startServer({ dir });
  try {
    const { total, pictures } = await makeLeadingPicturesReal(server.origin, jpeg);
    if (pictures < STEPS + 2) throw new Error(`only ${pictures} pictures lead ${dir}`);
    await (await loadToFirstPicture(browser, server.origin)).context.close(); // warm-up
    const loads = [];
    const heaps = [];
    let steps = [];
    for (let run = 0; run < runs; run++) {
      const { context, page, painted } = await loadToFirstPicture(browser, server.origin);
      loads.push(painted);
      heaps.push(await heapAfterGc(page));
      if (run === 0) steps = await timeSteps(page, STEPS);
      await context.close();
    }
    return { total, load: median(loads), heap: median(heaps), step: median(steps) };
  } finally {
    await server.stop();
  }
}

console.log(`preparing the trees in ${data} (built once, then reused)...`);
const small = tree(400);
const large = tree(largeFiles);
const scratch = mkdtempSync(join(tmpdir(), 'glimmerdeck-scale-'));
const jpeg = join(scratch, 'picture.jpg');
execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i',
  'testsrc2=size=1920x1080', '-frames:v', '1', '-q:v', '3', jpeg]);
const browser = await launchBrowser();
try {
  const few = await measure(browser, small, jpeg);
  const many = await measure(browser, large, jpeg);
  const label = (scan) => `${scan.total.toLocaleString('en-US')} items`;
  console.log(`page load to first picture: ${label(many)} ${ms(many.load)}, ${label(few)} ${ms(few.load)}, ` +
    `ratio ${(many.load / few.load).toFixed(2)} (target <= 1.5; median of ${runs})`);
  console.log(`JS heap after the first picture: ${label(many)} ${mib(many.heap)}, ${label(few)} ${mib(few.heap)}, ` +
    `difference ${mib(many.heap - few.heap)} (target <= 16 MiB)`);
  console.log(`right arrow to the next picture painted: ${label(many)} ${ms(many.step)}, ${label(few)} ${ms(few.step)}, ` +
    `ratio ${(many.step / few.step).toFixed(2)} (target <= 1.5; median of ${STEPS})`);
} finally {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
}
