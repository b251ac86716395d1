// Probes shared by the page benchmarks: when a picture is painted, and the page's JS heap.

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
