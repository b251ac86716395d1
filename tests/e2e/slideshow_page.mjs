// Opening the slideshow page in a browser and reading what it shows.
import assert from 'node:assert/strict';
import { pauseClock, SETTINGS_KEY } from './support.mjs';

// Opens the page with the given stored settings and waits for the slideshow's control bar. The
// page clock stands still: the show steps and the bar hides only when the test runs the clock,
// however long a busy machine takes over the test. `init` runs in the page before its scripts;
// `contextOptions` adds to the browser context's options (a pixel ratio, touch); `watch(page)`
// runs before the page loads (to follow its requests from the first).
export async function openSlideshow(t, browser, origin, { settings, viewport, init, contextOptions, watch } = {}) {
  const context = await browser.newContext({
    viewport: viewport ?? { width: 1280, height: 800 },
    ...contextOptions,
  });
  t.after(() => context.close());
  await pauseClock(context);
  if (init) await context.addInitScript(init);
  if (settings) {
    await context.addInitScript(
      ([key, value]) => {
        if (!sessionStorage.getItem('seeded')) {
          localStorage.setItem(key, value);
          sessionStorage.setItem('seeded', '1');
        }
      },
      [SETTINGS_KEY, JSON.stringify(settings)],
    );
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(() => assert.deepEqual(errors, [], 'the page threw'));
  watch?.(page);
  await page.goto(origin);
  await page.locator('.hud-wrapper').waitFor({ state: 'attached' });
  return page;
}

export async function counter(page) {
  return Number(await page.locator('.counter-curr').textContent());
}

export function waitForCounter(page, value, timeout = 15_000) {
  return page.waitForFunction(
    (expected) => document.querySelector('.counter-curr')?.textContent === String(expected),
    value,
    { timeout },
  );
}

// The top progress bar's fill, in percent.
export async function progress(page) {
  const width = await page.locator('.progress-bar-fill').evaluate((fill) => fill.style.width);
  return Number.parseFloat(width || '0');
}

export async function isPlaying(page) {
  return (await page.locator('.hud-btn-play').getAttribute('aria-label')) === 'Pause';
}

export function waitForPicture(page) {
  return page.locator('.image-wrapper.loaded img').waitFor();
}

export function videoState(page) {
  return page.locator('.video-wrapper video').evaluate((video) => ({
    currentTime: video.currentTime,
    duration: video.duration,
    muted: video.muted,
    paused: video.paused,
  }));
}
