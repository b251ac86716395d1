// Browser-side slideshow speed on the real server and Debian's Chromium, each figure beside a
// peer from the same run:
//  - time to first picture with a 100,000-item start-up scan, beside the same JPEG opened bare
//    from the media endpoint (target: ratio <= 2.0);
//  - a right-arrow press to the next (prefetched) picture painted, median of 50 steps, beside
//    a bare <img> switching to an already prefetched picture.
//   node bench/first_picture.mjs   (GLIMMERDECK_BINARY, GLIMMERDECK_BENCH_DATA and RUNS may be set)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from '../tests/e2e/support.mjs';
import { PICTURE_WATCH, timeSteps } from './page_probes.mjs';

const repo = fileURLToPath(new URL('..', import.meta.url));
const runs = Number(process.env.RUNS ?? 7);
const steps = 50;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

function ffmpeg(args) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
}

async function timeToPicture(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.addInitScript(PICTURE_WATCH);
    await page.goto(url);
    await page.waitForFunction(() => window.__picturePainted !== null, null, { timeout: 60_000 });
    return await page.evaluate(() => {
      const scan = performance.getEntriesByName(new URL('/api/scans/initial', location.href).href)[0];
      return { painted: window.__picturePainted, scanArrived: scan ? scan.responseEnd : 0 };
    });
  } finally {
    await context.close();
  }
}

async function firstPicture(browser, tree) {
  const server = await startServer({ dir: tree });
  try {
    const scan = await (await fetch(`${server.origin}/api/scans/initial?limit=1`)).json();
    const first = scan.items[0];
    if (!/\.jpe?g$/i.test(first.name)) throw new Error(`first item is not a JPEG: ${first.name}`);
    // The tree's files are empty; the first one becomes a real 1920 x 1080 JPEG.
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080', '-frames:v', '1', '-q:v', '3',
      '-f', 'image2', '-c:v', 'mjpeg', join(scan.root_path, first.relative_path)]);
    const page = [];
    const scanArrived = [];
    const bare = [];
    await timeToPicture(browser, `${server.origin}/`); // warm-up
    for (let run = 0; run < runs; run++) {
      const slideshow = await timeToPicture(browser, `${server.origin}/`);
      page.push(slideshow.painted);
      scanArrived.push(slideshow.scanArrived);
      bare.push((await timeToPicture(browser, `${server.origin}/api/media/${scan.scan_id}/${first.id}`)).painted);
    }
    const ratio = median(page) / median(bare);
    console.log(`time to first picture, ${scan.total} items: slideshow ${ms(median(page))}, ` +
      `bare JPEG ${ms(median(bare))}, ratio ${ratio.toFixed(2)} (target <= 2.0); ` +
      `the scan answer has fully arrived at ${ms(median(scanArrived))}`);
  } finally {
    await server.stop();
  }
}

async function stepTimes(browser, folder) {
  const server = await startServer({ dir: folder });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(server.origin);
    await page.locator('.image-wrapper.loaded img').waitFor();
    const viewer = await timeSteps(page, steps);

    // The peer: a bare <img> in a page of the same origin switching to prefetched pictures.
    const bare = await page.evaluate(async ([count]) => {
      document.body.innerHTML = '';
      const img = document.createElement('img');
      document.body.append(img);
      const times = [];
      for (let i = 1; i <= count; i++) {
        const url = `/api/media/initial/${i}?peer`;
        const link = Object.assign(document.createElement('link'), { rel: 'prefetch', href: url });
        link.setAttribute('as', 'image');
        document.head.append(link);
        while (performance.getEntriesByName(new URL(url, location.href).href).length === 0) {
          await new Promise((r) => setTimeout(r, 10));
        }
        const start = performance.now();
        img.src = url;
        await img.decode().catch(() => undefined);
        await new Promise((r) => requestAnimationFrame(r));
        times.push(performance.now() - start);
      }
      return times;
    }, [steps]);
    console.log(`right arrow to the next prefetched picture painted, median of ${steps}: ` +
      `slideshow ${ms(median(viewer))}, bare <img> ${ms(median(bare))}`);
  } finally {
    await context.close();
    await server.stop();
  }
}

const tree = execFileSync(join(repo, 'bench/make_scan_tree.sh'), { encoding: 'utf8' }).trim();
const pictures = mkdtempSync(join(tmpdir(), 'glimmerdeck-steps-'));
ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=1', '-frames:v', String(steps + 2),
  '-q:v', '3', join(pictures, 'p%03d.jpg')]);
const browser = await launchBrowser();
try {
  await firstPicture(browser, tree);
  await stepTimes(browser, pictures);
} finally {
  await browser.close();
  rmSync(pictures, { recursive: true, force: true });
}
