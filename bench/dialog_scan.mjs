// Folder dialog to slideshow in headless Chromium: from the click on the dialog's main button
// to the first frame in which the page shows the new scan's first item, for the benchmark tree
// (100,000 files, or GLIMMERDECK_TREE_FILES), beside `find ROOT -type f` on the same tree in the
// same run. The page's sign of the new slideshow is the info card reading "1 / {total}" with
// the dialog gone.
//   node bench/dialog_scan.mjs   (GLIMMERDECK_BINARY, GLIMMERDECK_TREE_FILES and RUNS may be set)
import { execFileSync, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from '../tests/e2e/support.mjs';

const runs = Number(process.env.RUNS ?? 5);
const makeTree = fileURLToPath(new URL('./make_scan_tree.sh', import.meta.url));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function timeFind(tree) {
  const start = process.hrtime.bigint();
  const result = spawnSync('find', [tree, '-type', 'f'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (result.status !== 0) throw new Error('find failed');
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Resolves with the milliseconds from the main button's click to the first animation frame
// that shows the new slideshow's first item.
function armProbe(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const button = document.querySelector('.modal-card .btn-primary');
        button.addEventListener(
          'click',
          () => {
            const clicked = performance.now();
            const check = () => {
              const index = document.querySelector('.info-card .info-row .value')?.textContent ?? '';
              if (index.startsWith('1 / ') && !document.querySelector('.modal-card')) {
                const shown = performance.now();
                const jobs = performance
                  .getEntriesByType('resource')
                  .filter((entry) => entry.name.includes('/api/scan-jobs') && entry.startTime >= clicked);
                const start = jobs[0];
                const done = jobs[jobs.length - 1];
                resolve({
                  ms: shown - clicked,
                  index,
                  // Where the time goes: until the job is started, the walk until the progress
                  // answer that carries the scan, that answer's transfer, and the page's own
                  // work after it.
                  parts: [
                    start.responseEnd - clicked,
                    done.responseStart - start.responseEnd,
                    done.responseEnd - done.responseStart,
                    shown - done.responseEnd,
                  ],
                });
                return;
              }
              requestAnimationFrame(check);
            };
            requestAnimationFrame(check);
          },
          { capture: true, once: true },
        );
        window.__probeArmed = true;
      }),
  );
}

async function timeOneScan(page, origin, tree) {
  await page.goto(origin);
  await page.locator('.empty-hero').waitFor();
  await page.keyboard.press('o');
  const field = page.locator('.modal-card .input-bar input');
  await page.locator('.modal-card .btn-primary:not([disabled])').waitFor();
  await field.fill(tree);
  await field.press('Enter');
  await page.waitForFunction(
    (path) => document.querySelector('.modal-card .input-bar input')?.value === path &&
      !document.querySelector('.loading-state'),
    tree,
  );
  const probe = armProbe(page);
  await page.waitForFunction(() => window.__probeArmed === true);
  await page.locator('.modal-card .btn-primary').click();
  return probe;
}

console.log('preparing the tree (built once, then reused)...');
const tree = execFileSync(makeTree, { encoding: 'utf8' }).trim();
const server = await startServer();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  // The info card stands in for the picture: it shows once the store holds the new scan.
  await context.addInitScript(() =>
    localStorage.setItem('slideshow_settings', JSON.stringify({ showInfoOverlay: true })),
  );
  const page = await context.newPage();
  timeFind(tree);
  await timeOneScan(page, server.origin, tree);
  const findTimes = [];
  const dialogTimes = [];
  const partTimes = [[], [], [], []];
  let shown = '';
  for (let run = 0; run < runs; run++) {
    findTimes.push(timeFind(tree));
    const { ms, index, parts } = await timeOneScan(page, server.origin, tree);
    dialogTimes.push(ms);
    parts.forEach((part, i) => partTimes[i].push(part));
    shown = index;
  }
  const find = median(findTimes);
  const dialog = median(dialogTimes);
  console.log(`tree: ${tree} (the page shows "${shown}")`);
  console.log(`find ROOT -type f                    ${find.toFixed(1).padStart(8)} ms (median of ${runs})`);
  console.log(`main button to new slideshow shown   ${dialog.toFixed(1).padStart(8)} ms (median of ${runs})`);
  console.log(`ratio dialog / find                  ${(dialog / find).toFixed(2).padStart(8)}`);
  const [started, walk, transfer, pageWork] = partTimes.map(median);
  console.log(
    `  medians of the parts: job started ${started.toFixed(0)} ms, walk to the final answer ${walk.toFixed(0)} ms, ` +
      `its transfer ${transfer.toFixed(0)} ms, page work after it ${pageWork.toFixed(0)} ms`,
  );
} finally {
  await browser.close();
  await server.stop();
}
