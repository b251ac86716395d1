// The boxes the page asks picture renditions for: device pixels rounded up to a few fixed steps,
// so that every window of about the same size asks for the same box and the server's cache hits.

export interface Box {
  width: number;
  height: number;
}

export const STAGE_STEPS: readonly number[] = [640, 960, 1280, 1920, 2560, 3840, 5120, 7680];
export const TILE_STEPS: readonly number[] = [128, 192, 256, 384];
// A drawer tile's picture area is about 96 CSS pixels wide (and cropped to 64 high).
export const TILE_CSS_PIXELS = 96;

// The first step at least `pixels` large; beyond the last step, the last.
export function stepUp(pixels: number, steps: readonly number[]): number {
  for (const step of steps) if (step >= pixels) return step;
  return steps[steps.length - 1];
}

function devicePixels(cssPixels: number, pixelRatio: number): number {
  const ratio = Number.isFinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  const size = Number.isFinite(cssPixels) && cssPixels > 0 ? cssPixels : 0;
  return Math.ceil(size * ratio);
}

// The stage's box for a window of `width` x `height` CSS pixels; each side is stepped on its own.
export function stageBox(width: number, height: number, pixelRatio: number): Box {
  return {
    width: stepUp(devicePixels(width, pixelRatio), STAGE_STEPS),
    height: stepUp(devicePixels(height, pixelRatio), STAGE_STEPS),
  };
}

// The square box of a drawer tile's picture.
export function tileBox(pixelRatio: number): Box {
  const side = stepUp(devicePixels(TILE_CSS_PIXELS, pixelRatio), TILE_STEPS);
  return { width: side, height: side };
}

// The box to keep asking for while one picture stays on screen: it grows with the window (a
// fullscreen 4K screen gets 4K pixels) but never shrinks, since the larger picture is already
// there.
export function grownBox(shown: Box, wanted: Box): Box {
  if (wanted.width <= shown.width && wanted.height <= shown.height) return shown;
  return {
    width: Math.max(shown.width, wanted.width),
    height: Math.max(shown.height, wanted.height),
  };
}

// Remembers the box asked for the picture on screen: a new picture (another `key`) starts from
// the window's box, the same picture only grows.
export function pictureBoxKeeper<K>(): (key: K, wanted: Box) => Box {
  let shownKey: K | undefined;
  let shown: Box | null = null;
  return (key, wanted) => {
    shown = shown !== null && key === shownKey ? grownBox(shown, wanted) : wanted;
    shownKey = key;
    return shown;
  };
}
