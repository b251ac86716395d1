// The drawer on a scan of a million items, longer than a browser can make one element: it opens
// on the current tile near the end, its strip scrolls to the very last tile, which a click shows,
// and the wheel and the Tab key move through it without losing a tile.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, settle, startServer } from './support.mjs';
import { drawer, openPage, serveFakeScan, stripState, tiles, waitForIndex } from './panels_support.mjs';

const COUNT = 1_000_000;
// Chromium lays out no element wider than about 33.5 million px; all tiles side by side would be
// 118 million.
const BROWSER_WIDTH_LIMIT = 33_554_431;

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  // A server without a start-up folder serves the page; the made-up scan stands in for one.
  server = await startServer();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// Opens the made-up scan at item `number` (from 1) through the page's address, with the info
// card and then the drawer shown.
async function openAt(t, number, viewport) {
  const page = await openPage(browser, t, { viewport });
  await serveFakeScan(page, COUNT);
  await page.goto(`${server.origin}/#/s/big-scan/${number - 1}`);
  await page.keyboard.press('i');
  await waitForIndex(page, `${number} / ${COUNT}`);
  await page.keyboard.press('t');
  await drawer(page).locator('.thumb-item.active').waitFor();
  await settle(page);
  return page;
}

const tileNumbered = (page, number) => tiles(page).locator('.thumb-idx', { hasText: new RegExp(`^${number}$`) });

// Where each existing tile lies in the strip's visible part, and whether they leave a hole.
function visibleTiles(page) {
  return page.locator('.thumb-scroll').evaluate((strip) => {
    const view = strip.getBoundingClientRect();
    const boxes = [...strip.querySelectorAll('.thumb-item')].map((tile) => ({
      number: Number(tile.querySelector('.thumb-idx').textContent),
      box: tile.getBoundingClientRect(),
    }));
    const inView = boxes.filter(({ box }) => box.right > view.left && box.left < view.right);
    const gaps = inView.slice(1).map(({ box }, i) => Math.round(box.left - inView[i].box.right));
    return {
      numbers: inView.map(({ number }) => number),
      covered: boxes[0].box.left <= view.left && boxes.at(-1).box.right >= view.right,
      evenlySpaced: gaps.every((gap) => gap === 10),
    };
  });
}

describe('a drawer of a million items', () => {
  test('opens on a tile near the end, scrolls to the last tile and jumps there by a click', async (t) => {
    const page = await openAt(t, 999_001);
    const opened = await stripState(page);
    assert.equal(opened.active, '999001');
    assert.ok(Math.abs(opened.activeOffsetFromMiddle) <= 1, `off the middle by ${opened.activeOffsetFromMiddle} px`);
    assert.ok(opened.scrollWidth < BROWSER_WIDTH_LIMIT, `the strip is ${opened.scrollWidth} px wide`);
    assert.ok(opened.tileCount < 60, `${opened.tileCount} tiles exist`);

    await page.locator('.thumb-scroll').evaluate((strip) => (strip.scrollLeft = strip.scrollWidth));
    await tileNumbered(page, COUNT).waitFor();
    const last = await tiles(page).last().boundingBox();
    const strip = await page.locator('.thumb-scroll').boundingBox();
    assert.ok(Math.abs(last.x + last.width - (strip.x + strip.width)) <= 1, 'the last tile ends at the strip end');
    assert.deepEqual((await visibleTiles(page)).numbers.slice(-2), [COUNT - 1, COUNT]);

    await tiles(page).last().click();
    await waitForIndex(page, `${COUNT} / ${COUNT}`);
    assert.equal(await page.locator('.counter-curr').textContent(), String(COUNT));
    assert.equal(await drawer(page).locator('.thumb-item.active .thumb-idx').innerText(), String(COUNT));
  });

  test('the first tile is at the start, and a scroll back there shows item 1', async (t) => {
    const page = await openAt(t, 3);
    const opened = await stripState(page);
    assert.equal(opened.scrollLeft, 0);
    assert.equal((await visibleTiles(page)).numbers[0], 1);

    await page.locator('.thumb-scroll').evaluate((strip) => (strip.scrollLeft = strip.scrollWidth / 2));
    await page.waitForFunction(() => !document.querySelector('.thumb-item[data-index="0"]'));
    await page.locator('.thumb-scroll').evaluate((strip) => (strip.scrollLeft = 0));
    await tileNumbered(page, 1).click();
    await waitForIndex(page, `1 / ${COUNT}`);
  });

  test('the wheel moves on through the tiles without a hole', async (t) => {
    const page = await openAt(t, 500_001);
    const box = await page.locator('.thumb-scroll').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    let previous = await visibleTiles(page);
    for (let notch = 0; notch < 4; notch++) {
      const scrolled = await page.locator('.thumb-scroll').evaluate((strip) => strip.scrollLeft);
      await page.mouse.wheel(120, 0);
      // The wheel scrolls smoothly: wait for the strip to come to rest.
      await page.waitForFunction((from) => document.querySelector('.thumb-scroll').scrollLeft >= from + 120, scrolled);
      await settle(page);
      const now = await visibleTiles(page);
      assert.ok(now.covered && now.evenlySpaced, `notch ${notch + 1}: ${JSON.stringify(now)}`);
      assert.ok(now.numbers[0] > previous.numbers[0], `notch ${notch + 1} moved on: ${now.numbers[0]}`);
      previous = now;
    }
  });

  test('Tab walks from tile to tile, each one wholly in view', async (t) => {
    const page = await openAt(t, 500_001);
    // A click puts the focus on a tile without showing a focus ring; Tab goes on from there.
    await tileNumbered(page, 500_004).click();
    await waitForIndex(page, `500004 / ${COUNT}`);
    for (const key of [...Array(10).fill('Tab'), ...Array(20).fill('Shift+Tab')]) {
      const before = Number(await page.evaluate(() => document.activeElement.dataset.index));
      await page.keyboard.press(key);
      const focus = await page.evaluate(() => {
        const strip = document.querySelector('.thumb-scroll').getBoundingClientRect();
        const tile = document.activeElement;
        const box = tile.getBoundingClientRect();
        return { index: Number(tile.dataset.index), inView: box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5 };
      });
      assert.deepEqual(focus, { index: before + (key === 'Tab' ? 1 : -1), inView: true }, key);
    }
  });

  test('opens near the end on a phone, upright and on its side', async (t) => {
    for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
      const page = await openAt(t, 999_990, viewport);
      const opened = await stripState(page);
      assert.equal(opened.active, '999990');
      assert.ok(Math.abs(opened.activeOffsetFromMiddle) <= 1, `${viewport.width} wide: off the middle by ${opened.activeOffsetFromMiddle} px`);
    }
  });
});
