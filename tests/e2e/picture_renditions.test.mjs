// Pictures come to the page as renditions sized for where they are drawn: camera photos stored
// sideways show upright on the stage and in their tiles, the stage has at least the pixels of its
// box (and asks again when the window outgrows it), the prefetch warms the very URL the next step
// asks for, and a corrupt file shows the error box while the show goes on.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { BROKEN_PICTURE, makeMediaFolder, pngBytes, writeJpeg } from './media_fixtures.mjs';
import { drawer, tiles } from './panels_support.mjs';
import { isPlaying, openSlideshow, waitForCounter, waitForPicture } from './slideshow_page.mjs';
import { launchBrowser, startServer } from './support.mjs';

// A 3000 x 2000 photo stored sideways, as a phone held upright writes it.
function sidewaysJpeg(orientation) {
  return (path) => {
    writeJpeg(path, { width: 3000, height: 2000 });
    execFileSync('exiftool', ['-q', '-overwrite_original', `-Orientation#=${orientation}`, path]);
  };
}

const FILES = [
  ['1 rotated-6.jpg', sidewaysJpeg(6)],
  ['2 rotated-8.jpg', sidewaysJpeg(8)],
  ['3 landscape.jpg', (path) => writeJpeg(path, { width: 3000, height: 2000 })],
  ['4 broken.jpg', BROKEN_PICTURE],
  ['5 after.png', pngBytes({ width: 300, height: 200 })],
];

let browser;
let folder;
let server;

before(async () => {
  browser = await launchBrowser();
  folder = makeMediaFolder(FILES);
  server = await startServer({ dir: folder.path });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  folder?.remove();
});

async function open(t, { viewport = { width: 1280, height: 800 }, scale = 1, intervalSeconds = 300, origin = server.origin, watch } = {}) {
  const page = await openSlideshow(t, browser, origin, {
    settings: { intervalSeconds },
    viewport,
    contextOptions: { deviceScaleFactor: scale },
    watch,
  });
  // The show runs on real time here: the tests step by keys or let the slide timer run.
  await page.clock.resume();
  await waitForPicture(page);
  return page;
}

// The stage's picture: its source, its pixels and the CSS box it is drawn in.
function stagePicture(page) {
  return page.locator('.image-wrapper img').evaluate((img) => {
    const box = img.getBoundingClientRect();
    return {
      src: img.getAttribute('src'),
      natural: [img.naturalWidth, img.naturalHeight],
      drawn: [box.width, box.height],
      loaded: img.closest('.image-wrapper').classList.contains('loaded'),
    };
  });
}

// Follows a page's finished prefetches: `watch(page)` before it loads, then `finished(url)`
// resolves once `url` has been prefetched, or fails after 15 s.
function prefetches() {
  const done = new Set();
  const waiters = new Set();
  return {
    watch(page) {
      page.on('requestfinished', (request) => {
        if (!/prefetch/.test(request.headers()['sec-purpose'] ?? '')) return;
        done.add(request.url());
        for (const waiter of waiters) waiter();
      });
    },
    finished(url) {
      return new Promise((resolve, reject) => {
        const waiter = () => {
          if (!done.has(url)) return;
          waiters.delete(waiter);
          clearTimeout(timer);
          resolve();
        };
        const timer = setTimeout(() => {
          waiters.delete(waiter);
          reject(new Error(`no prefetch of ${url}; prefetched: ${[...done].join(', ') || 'nothing'}`));
        }, 15_000);
        waiters.add(waiter);
        waiter();
      });
    },
  };
}

// How often the server's request log shows `target` (a path with its query) coming in.
function requestsFor(log, target) {
  return log.split('\n').filter((line) => line.includes(`uri=${target} `) && line.includes('started processing request')).length;
}

async function stepTo(page, number) {
  while (Number(await page.locator('.counter-curr').textContent()) !== number) {
    await page.keyboard.press('ArrowRight');
  }
  await waitForCounter(page, number);
  await waitForPicture(page);
}

describe('renditions on the stage and in the drawer', () => {
  for (const scale of [1, 2]) {
    test(`photos stored sideways show upright, at a pixel ratio of ${scale}`, async (t) => {
      const page = await open(t, { scale });
      const tileSide = { 1: 128, 2: 192 }[scale];
      for (const number of [1, 2]) {
        await stepTo(page, number);
        const stage = await stagePicture(page);
        assert.match(stage.src, /^\/api\/image\/initial\/\d+\?w=\d+&h=\d+$/);
        assert.ok(stage.natural[0] < stage.natural[1], `stage picture ${number} is ${stage.natural.join(' x ')}`);
      }
      await page.keyboard.press('t');
      const tilePictures = tiles(page).locator('.thumb-media img');
      await page.waitForFunction(
        () => [...document.querySelectorAll('.thumb-media img')].every((img) => img.complete),
      );
      const shown = await tilePictures.evaluateAll((list) =>
        list.map((img) => [img.alt, img.getAttribute('src'), img.naturalWidth, img.naturalHeight]),
      );
      for (const [alt, src, width, height] of shown.slice(0, 3)) {
        assert.match(src, new RegExp(`\\?w=${tileSide}&h=${tileSide}$`), alt);
        assert.ok(Math.max(width, height) <= tileSide, `${alt} tile is ${width} x ${height}`);
        if (alt.includes('rotated')) assert.ok(width < height, `${alt} tile is ${width} x ${height}`);
        else assert.ok(width > height, `${alt} tile is ${width} x ${height}`);
      }
      assert.equal(await drawer(page).locator('.thumb-item').count(), FILES.length);
    });
  }

  const WINDOWS = [
    ['a laptop window', { width: 1280, height: 800 }, 1],
    ['a narrow window on a double-density screen', { width: 700, height: 800 }, 2],
    ['a phone upright', { width: 390, height: 844 }, 3],
  ];
  for (const [label, viewport, scale] of WINDOWS) {
    test(`the stage's picture has at least the pixels of its box: ${label}`, async (t) => {
      const page = await open(t, { viewport, scale });
      await stepTo(page, 3);
      const { natural, drawn, src } = await stagePicture(page);
      assert.ok(natural[0] >= Math.floor(drawn[0] * scale), `${natural} for ${drawn} at ${scale}x (${src})`);
      assert.ok(natural[1] >= Math.floor(drawn[1] * scale), `${natural} for ${drawn} at ${scale}x (${src})`);
      // Fewer pixels than the original: a rendition, not the 3000 x 2000 file.
      assert.ok(natural[0] < 3000 || viewport.width * scale >= 3000, `${natural}`);
    });
  }

  test('a window that outgrows its step asks again, without fading the picture out', async (t) => {
    const page = await open(t, { viewport: { width: 600, height: 400 } });
    await stepTo(page, 3);
    const small = await stagePicture(page);
    assert.equal(small.src, '/api/image/initial/2?w=640&h=640');

    await page.evaluate(() => {
      window.__fadedOut = false;
      const wrapper = document.querySelector('.image-wrapper');
      new MutationObserver(() => {
        if (!wrapper.classList.contains('loaded')) window.__fadedOut = true;
      }).observe(wrapper, { attributes: true });
    });
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForFunction(() => {
      const img = document.querySelector('.image-wrapper img');
      return img.currentSrc.endsWith('?w=1920&h=1280') && img.complete && img.naturalWidth > 0;
    });
    const large = await stagePicture(page);
    assert.ok(large.natural[0] >= Math.floor(large.drawn[0]), `${large.natural} for ${large.drawn}`);
    assert.equal(await page.evaluate(() => window.__fadedOut), false);

    // Back to the small window: the larger picture stays.
    await page.setViewportSize({ width: 600, height: 400 });
    await page.waitForFunction(() => window.innerWidth === 600);
    assert.equal((await stagePicture(page)).src, large.src);
  });

  // The page clock's stand-in for `performance` lists no resource timing, so the network is
  // watched from both ends: the browser's prefetches, and the requests the server was asked.
  test('the prefetch link warms the very URL the next step asks for', async (t) => {
    const logged = await startServer({ dir: folder.path, env: { GLIMMERDECK_LOG: 'glimmerdeck=debug', NO_COLOR: '1' } });
    let page;
    // The page goes before its server, so that it sees no server vanish.
    t.after(async () => {
      await page?.context().close();
      await logged.stop();
    });
    const prefetched = prefetches();
    page = await open(t, { origin: logged.origin, watch: prefetched.watch });
    const link = page.locator('link[rel="prefetch"]');
    const asked = [];
    for (const number of [2, 3]) {
      const href = await link.getAttribute('href');
      assert.equal(href, `/api/image/initial/${number - 1}?w=1280&h=960`);
      await prefetched.finished(new URL(href, logged.origin).href);
      await page.keyboard.press('ArrowRight');
      await waitForCounter(page, number);
      await waitForPicture(page);
      assert.equal((await stagePicture(page)).src, href);
      asked.push(href);
    }
    // The server logs requests in the order they come: once this one is out, so are the steps'.
    await page.request.get(`${logged.origin}/favicon.svg?after-the-steps`);
    await logged.waitForOutput(/uri=\/favicon\.svg\?after-the-steps /);
    for (const href of asked) {
      assert.equal(requestsFor(logged.output(), href), 1, `${href} was asked for again by the step`);
    }
  });
});

describe('the order pictures are asked in', () => {
  // Each time the prefetch link gets a target, the stage's own picture must already be there:
  // asked together, the next picture's making would hold up the one the user waits for.
  test('the next picture is prefetched only once the one on the stage has arrived', async (t) => {
    const page = await open(t);
    await page.evaluate(() => {
      window.prefetchesBeforeArrival = [];
      const note = (link) => {
        const img = document.querySelector('.image-wrapper img');
        const arrived = img && img.complete && img.naturalWidth > 0;
        if (!arrived) window.prefetchesBeforeArrival.push(`${link.getAttribute('href')} while ${img?.getAttribute('src')}`);
      };
      new MutationObserver((records) => {
        for (const record of records) {
          if (record.type === 'attributes' && record.target.matches('link[rel="prefetch"]')) note(record.target);
          for (const node of record.addedNodes) if (node.matches?.('link[rel="prefetch"]')) note(node);
        }
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['href'] });
    });
    // Back from the first picture to the last, which was never asked for, then on round.
    await page.keyboard.press('ArrowLeft');
    await waitForCounter(page, 5);
    await waitForPicture(page);
    await stepTo(page, 3);
    await page.locator('link[rel="prefetch"]').waitFor({ state: 'attached' });
    assert.deepEqual(await page.evaluate(() => window.prefetchesBeforeArrival), []);
  });
});

describe('a corrupt picture', () => {
  test('shows the error box and the show goes on', async (t) => {
    const page = await open(t, { intervalSeconds: 1 });
    await page.keyboard.press(' ');
    await stepTo(page, 3);
    await page.keyboard.press('ArrowRight');
    await waitForCounter(page, 4);
    const box = page.getByRole('alert');
    await box.waitFor();
    assert.equal(await box.locator('p').innerText(), 'Failed to load image "4 broken.jpg"');
    // Playing again, the slide timer steps past it to the next picture, which loads.
    await page.keyboard.press(' ');
    assert.equal(await isPlaying(page), true);
    await waitForCounter(page, 5);
    await waitForPicture(page);
    assert.equal(await box.count(), 0);
  });
});
