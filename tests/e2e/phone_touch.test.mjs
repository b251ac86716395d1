// The slideshow on a phone, upright and on its side, with touch: strokes on the stage step and
// keep the page where it is, a tap keeps the click, every control of the bar can be tapped, and
// no panel spills past the screen's edges.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { makeMediaFolder, pngBytes } from './media_fixtures.mjs';
import { counter, isPlaying, waitForCounter, waitForPicture } from './slideshow_page.mjs';
import { SETTINGS_KEY, launchBrowser, saveScreenshot, startServer } from './support.mjs';

const PORTRAIT = { width: 390, height: 844 };
const LANDSCAPE = { width: 844, height: 390 };
const PHONES = [
  ['portrait', PORTRAIT],
  ['landscape', LANDSCAPE],
];
const MIN_TOUCH_TARGET = 40;
const LONG_FOLDER = 'Holiday pictures from the long summer at the seaside';

let browser;
let folder;
let server;

// Folders with long names give the dialog something to lay out; the names sort after the files.
const FILES = [
  ...['a.png', 'b.png', 'c.png', 'd.png'].map((name, i) => [name, pngBytes({ width: 300 + i * 10, height: 200 })]),
  [`${LONG_FOLDER}/e.png`, pngBytes({ width: 200, height: 300 })],
  ['Family/f.png', pngBytes({ width: 240, height: 240 })],
];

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

// A phone-like context: touch, mobile viewport rules, and a long interval so that only the test
// steps. A first page in the tab's history gives a sideways swipe somewhere to go back to.
// `prepare(page)` runs before the slideshow loads.
async function openPhone(t, viewport, prepare = async () => {}) {
  const { origin } = server;
  const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true });
  t.after(() => context.close());
  await context.addInitScript(
    ([key, value]) => localStorage.setItem(key, value),
    [SETTINGS_KEY, JSON.stringify({ intervalSeconds: 300 })],
  );
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(() => assert.deepEqual(errors, [], 'the page threw'));
  await prepare(page);
  await page.goto(`${origin}/favicon.svg`);
  await page.goto(`${origin}/`);
  await waitForPicture(page);
  await page.evaluate(() => (window.__sameDocument = true));
  return page;
}

// One finger through the browser's real touch input, so that panning, zooming and history
// gestures get their chance to react. A stroke's events go one after another, as a finger's
// would; a tap's two go out in one burst, since on a busy machine a gap between them would make
// it a long press.
async function touchPath(page, points) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, point) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [{ ...point, id: 1 }] : [] });
  const [first, ...rest] = points;
  if (rest.length === 0) {
    await Promise.all([send('touchStart', first), send('touchEnd')]);
  } else {
    await send('touchStart', first);
    for (const point of rest) await send('touchMove', point);
    await send('touchEnd');
  }
  await cdp.detach();
}

function stroke(page, from, to, moves = 8) {
  const points = [from];
  for (let i = 1; i <= moves; i++) {
    points.push({ x: from.x + ((to.x - from.x) * i) / moves, y: from.y + ((to.y - from.y) * i) / moves });
  }
  return touchPath(page, points);
}

// Where `handle`'s element comes to rest: its box once two animation frames in a row agree. A
// finger aims at a control that has arrived, not at one sliding in (the drawer rises from the
// bottom edge, and its close button passes over the place its tiles come to).
async function restingBox(page, handle) {
  await handle.evaluate((element) => window.__tapBoxes?.delete(element));
  const resting = await page.waitForFunction(
    (element) => {
      const { x, y, width, height } = element.getBoundingClientRect();
      const box = { x, y, width, height };
      const seen = (window.__tapBoxes ??= new WeakMap());
      const previous = seen.get(element);
      seen.set(element, box);
      return previous && Object.keys(box).every((key) => previous[key] === box[key]) ? box : null;
    },
    handle,
    { polling: 'raf', timeout: 10_000 },
  );
  return resting.jsonValue();
}

// Taps the middle of `locator` (or `point` inside it), once it is at rest and nothing else
// covers that spot.
async function tap(page, locator, point) {
  await locator.waitFor();
  const handle = await locator.elementHandle();
  const box = await restingBox(page, handle);
  const at = point ?? { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  try {
    await page.waitForFunction(
      ([element, { x, y }]) => element.contains(document.elementFromPoint(x, y)),
      [handle, at],
      { timeout: 10_000 },
    );
  } catch (error) {
    const cover = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.outerHTML.slice(0, 200), at);
    throw new Error(`${await locator.evaluate((element) => element.outerHTML.slice(0, 120))} is covered by ${cover}`, { cause: error });
  }
  await touchPath(page, [at]);
}

// Where the page is: still this document at this address, nothing scrolled or zoomed.
function whereThePageIs(page) {
  return page.evaluate(() => ({
    sameDocument: window.__sameDocument === true,
    path: location.pathname,
    scrollX: window.scrollX,
    rootScrollLeft: document.scrollingElement.scrollLeft,
    bodyScrollLeft: document.body.scrollLeft,
    viewportLeft: Math.round(visualViewport.offsetLeft),
    zoom: visualViewport.scale,
  }));
}

const PAGE_IN_PLACE = {
  sameDocument: true,
  path: '/',
  scrollX: 0,
  rootScrollLeft: 0,
  bodyScrollLeft: 0,
  viewportLeft: 0,
  zoom: 1,
};

// Waits for entrance animations and transitions to end (endless spinners aside).
function animationsDone(page) {
  return page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
        .map((animation) => animation.finished.catch(() => undefined)),
    ),
  );
}

// Every painted element whose visible part (after its clipping ancestors) crosses an edge of the
// screen, named by tag, class and text; plus the page's own scroll size.
function spills(page) {
  return page.evaluate(() => {
    const width = window.innerWidth;
    const height = window.innerHeight;
    const found = [];
    for (const element of document.body.querySelectorAll('*')) {
      const style = getComputedStyle(element);
      if (style.visibility === 'hidden' || style.display === 'contents') continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      let { left, top, right, bottom } = box;
      for (let parent = element.parentElement; parent; parent = parent.parentElement) {
        const parentStyle = getComputedStyle(parent);
        if (parentStyle.overflowX === 'visible' && parentStyle.overflowY === 'visible') continue;
        const clip = parent.getBoundingClientRect();
        if (parentStyle.overflowX !== 'visible') [left, right] = [Math.max(left, clip.left), Math.min(right, clip.right)];
        if (parentStyle.overflowY !== 'visible') [top, bottom] = [Math.max(top, clip.top), Math.min(bottom, clip.bottom)];
      }
      if (right <= left || bottom <= top) continue; // scrolled out of sight inside its box
      if (left < -0.5 || top < -0.5 || right > width + 0.5 || bottom > height + 0.5) {
        const name = `${element.tagName.toLowerCase()}.${[...element.classList].filter((c) => !c.startsWith('svelte-')).join('.')}`;
        found.push(`${name} "${(element.textContent ?? '').trim().slice(0, 30)}" ${[left, top, right, bottom].map(Math.round)}`);
      }
    }
    const root = document.scrollingElement;
    if (root.scrollWidth > width || root.scrollHeight > height) {
      found.push(`page scrolls: ${root.scrollWidth} x ${root.scrollHeight}`);
    }
    return found;
  });
}

const bar = (page) => page.getByRole('toolbar', { name: 'Slideshow controls' });
const control = (page, name) => bar(page).getByRole('button', { name, exact: true });

describe('strokes on the stage', () => {
  for (const [orientation, viewport] of PHONES) {
    test(`step both ways and the page stays (${orientation})`, async (t) => {
      const page = await openPhone(t, viewport);
      const total = FILES.length;
      // A tap is still a click: it pauses, and the strokes below must not resume the show.
      const stage = page.locator('.media-viewport');
      const middle = { x: viewport.width / 2, y: Math.round(viewport.height * 0.15) };
      await tap(page, stage, middle);
      await control(page, 'Play').waitFor();

      const y = Math.round(viewport.height * 0.4);
      const left = { x: Math.round(viewport.width * 0.2), y };
      const right = { x: Math.round(viewport.width * 0.8), y };
      const cases = [
        ['to the left steps on', right, left, 2],
        ['again', right, left, 3],
        ['to the right steps back', left, right, 2],
        ['back again', left, right, 1],
        ['back past the first wraps to the last', left, right, total],
        ['a short stroke is no step', right, { x: right.x - 20, y }, total],
        ['a steep stroke is no step', { x: right.x, y: 100 }, { x: right.x - 60, y: 300 }, total],
        ['on from the last wraps to the first', { x: viewport.width - 10, y }, { x: 10, y }, 1],
      ];
      for (const [label, from, to, expected] of cases) {
        await stroke(page, from, to);
        await waitForCounter(page, expected, 5_000).catch(async () => {
          assert.fail(`${label}: counter reads ${await counter(page)}, expected ${expected}`);
        });
        assert.deepEqual(await whereThePageIs(page), PAGE_IN_PLACE, label);
      }
      // Nothing waits on the counter for the no-step cases: one more real step proves that
      // every stroke before it has been handled.
      await stroke(page, right, left);
      await waitForCounter(page, 2);
      assert.equal(await isPlaying(page), false, 'a stroke toggled playback');
      // A tap straight after a quick stroke is still a click, not the stop of a fling.
      await tap(page, stage, middle);
      await control(page, 'Pause').waitFor();
    });
  }

  // The tap on the box's button comes straight after a quick stroke, as a user's would: the
  // browser must not take it for the tap that stops a fling and swallow its click.
  test('a stroke that starts on the error box is the box\'s own', async (t) => {
    const page = await openPhone(t, PORTRAIT, (page) =>
      page.route(/\/api\/image\/[^/]+\/1\?/, (route) => route.fulfill({ status: 404, body: '' })),
    );
    await stroke(page, { x: 300, y: 300 }, { x: 80, y: 300 });
    await waitForCounter(page, 2);
    const box = page.getByRole('alert');
    await box.waitFor();
    const { x, y, width, height } = await box.boundingBox();
    const middle = { x: x + width - 8, y: y + height / 2 };
    await stroke(page, middle, { x: x + 8, y: middle.y });
    await tap(page, page.getByRole('button', { name: 'Skip to Next', exact: true }));
    await waitForCounter(page, 3);
  });
});

describe('the control bar under a finger', () => {
  // Each control, what a tap on it shows, and how to put things back for the next one.
  const CONTROLS = [
    ['Change folder (Shortcut: O or B)', (page) => page.getByRole('dialog', { name: 'Select Directory' }).waitFor(),
      (page) => tap(page, page.getByRole('button', { name: 'Close', exact: true }))],
    ['Next slide', (page) => waitForCounter(page, 2)],
    ['Skip to next item', (page) => waitForCounter(page, 3)],
    ['Previous slide', (page) => waitForCounter(page, 2)],
    ['Play', (page) => control(page, 'Pause').waitFor()],
    ['Pause', (page) => control(page, 'Play').waitFor()],
    ['Toggle shuffle', (page) => bar(page).locator('.hud-btn.active[aria-label="Toggle shuffle"]').waitFor()],
    ['Configure slideshow interval', (page) => page.getByRole('dialog', { name: 'Slideshow Speed Selector' }).waitFor(),
      (page) => tap(page, page.getByRole('button', { name: '30s', exact: true }))],
    ['Toggle mute', (page) => bar(page).locator('.hud-btn.active[aria-label="Toggle mute"]').waitFor()],
    ['Toggle media details', (page) => page.getByRole('region', { name: 'Media Information' }).waitFor(),
      (page) => tap(page, control(page, 'Toggle media details'))],
    ['Toggle fullscreen', (page) => page.waitForFunction(() => document.fullscreenElement !== null),
      (page) => tap(page, control(page, 'Toggle fullscreen'))],
    ['Keyboard shortcuts', (page) => page.getByRole('dialog', { name: 'Keyboard Shortcuts' }).waitFor(),
      (page) => tap(page, page.getByRole('dialog', { name: 'Keyboard Shortcuts' }).getByRole('button', { name: 'Close' }))],
    ['Toggle thumbnail strip', async (page) => {
      // The drawer's own close button is a finger's size too, and clear of the tiles below it.
      const close = page.getByRole('button', { name: 'Close thumbnail strip' });
      const box = await restingBox(page, await close.elementHandle());
      const strip = await page.locator('.thumb-scroll').boundingBox();
      assert.ok(Math.min(box.width, box.height) >= MIN_TOUCH_TARGET, `the drawer's close button is ${box.width} x ${box.height}`);
      assert.ok(box.y + box.height <= strip.y, 'the close button reaches into the strip');
    }, (page) => tap(page, page.getByRole('button', { name: 'Close thumbnail strip' }))],
  ];

  for (const [orientation, viewport] of PHONES) {
    test(`every control is on the screen, big enough and answers a tap (${orientation})`, async (t) => {
      const page = await openPhone(t, viewport);
      // Paused, the bar stays shown between taps.
      await page.keyboard.press(' ');
      const buttons = await bar(page).getByRole('button').evaluateAll((list) =>
        list.map((button) => {
          const box = button.getBoundingClientRect();
          return {
            name: button.getAttribute('aria-label') ?? button.title,
            box: [box.left, box.top, box.right, box.bottom].map(Math.round),
            size: [box.width, box.height],
          };
        }),
      );
      assert.deepEqual(
        buttons.map(({ name }) => name).sort(),
        CONTROLS.map(([name]) => name).filter((name) => name !== 'Pause').sort(),
        'the table covers every control of the bar',
      );
      for (const { name, box, size } of buttons) {
        const [left, top, right, bottom] = box;
        assert.ok(left >= 0 && top >= 0 && right <= viewport.width && bottom <= viewport.height, `${name} at ${box}`);
        assert.ok(Math.min(...size) >= MIN_TOUCH_TARGET, `${name} is ${size.join(' x ')}`);
      }

      for (const [name, shown, undo] of CONTROLS) {
        const button = bar(page).locator(`button[aria-label="${name}"], button[title="${name}"]`);
        await tap(page, button);
        await shown(page);
        if (undo) await undo(page);
        assert.deepEqual(await whereThePageIs(page), PAGE_IN_PLACE, name);
      }
    });
  }
});

describe('panels on a phone screen', () => {
  // Each panel, how to open it from a paused show, and its screenshot name.
  const PANELS = [
    ['bar', async () => {}],
    ['info card', async (page) => page.keyboard.press('i')],
    ['interval popover', async (page) => tap(page, control(page, 'Configure slideshow interval'))],
    ['drawer', async (page) => page.keyboard.press('t')],
    ['dialog', async (page) => {
      await page.keyboard.press('o');
      await page.getByRole('button', { name: LONG_FOLDER }).waitFor();
    }],
    ['shortcuts sheet', async (page) => page.keyboard.press('?')],
  ];
  const SCREENS = [...PHONES, ['700 wide', { width: 700, height: 800 }]];

  for (const [screen, viewport] of SCREENS) {
    test(`nothing spills past the edges (${screen})`, async (t) => {
      const page = await openPhone(t, viewport);
      const pause = async () => {
        await tap(page, control(page, 'Pause'));
        await control(page, 'Play').waitFor();
      };
      await pause();
      for (const [panel, open] of PANELS) {
        await t.test(panel, async () => {
          await open(page);
          await animationsDone(page);
          await saveScreenshot(page, `phone-${viewport.width}x${viewport.height}-${panel.replace(/ /g, '-')}.png`);
          assert.deepEqual(await spills(page), []);
          await page.reload();
          await waitForPicture(page);
          await pause();
        });
      }
    });
  }
});
