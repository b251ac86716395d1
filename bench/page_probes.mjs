// Probes shared by the page benchmarks: when a picture is painted, how long a step takes to
// paint the next one, and the page's JS heap.

// An init script that marks the moment a picture is ready in the frame about to be painted: a
// complete <img>, and in the slideshow one whose wrapper has faded it in.
export const PICTURE_WATCH = () => {
  window.__picturePainted = null;
  const shown = () =>
    [...document.images].some((img) => {
      const wrapper = img.closest('.image-wrapper');
      return img.complete && img.naturalWidth > 0 && (!wrapper || wrapper.classList.contains('loaded'));
    });
  const check = () => {
    if (shown()) window.__picturePainted = performance.now();
    else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
};

// Bytes of JS heap the page holds after a full garbage collection.
export async function heapAfterGc(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    return usedSize;
  } finally {
    await cdp.detach();
  }
}

// Pauses the show, then presses the right arrow `steps` times, each once the next picture has
// been prefetched, and returns the milliseconds from each press to the next picture painted.
export async function timeSteps(page, steps) {
  await page.keyboard.press(' '); // paused, so only the key steps
  const times = [];
  for (let step = 0; step < steps; step++) {
    await page.waitForFunction(() => {
      const link = document.querySelector('link[rel="prefetch"]');
      return link && performance.getEntriesByName(link.href).length > 0;
    });
    await page.evaluate(() => {
      window.__pressedAt = null;
      window.addEventListener('keydown', () => (window.__pressedAt = performance.now()), { once: true, capture: true });
    });
    const before = await page.locator('.image-wrapper img').getAttribute('src');
    await page.keyboard.press('ArrowRight');
    const painted = await page.evaluate((previous) => new Promise((resolve) => {
      const check = () => {
        const img = document.querySelector('.image-wrapper.loaded img');
        if (img && img.getAttribute('src') !== previous && img.complete) resolve(performance.now());
        else requestAnimationFrame(check);
      };
      check();
    }), before);
    times.push(painted - (await page.evaluate(() => window.__pressedAt)));
  }
  return times;
}
