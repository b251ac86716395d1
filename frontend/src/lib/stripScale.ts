// Maps the drawer strip's scroll position to a place on the row of all tiles. Browsers stop
// growing an element at some tens of millions of pixels (Firefox near 17.9 million, Chromium
// near 33.5 million), so a long scan's strip scrolls over a capped width, and each scrolled
// pixel stands for several pixels of the tile row; a full scroll still reaches the last tile.
// Below the cap the two are the same.

export const MAX_SCROLL_WIDTH = 15_000_000;
// Beyond 8.4 million px Chromium keeps scroll positions to even pixels, and a strip's visible
// width may be a fraction: a scaled strip reaches the row's end this many pixels early, so
// that the browser's own furthest position always shows the last tile.
const END_SLACK = 2;

export interface StripScale {
  rowWidth: number; // all tiles side by side
  scrollWidth: number; // the strip's own width: the row's, capped
  rowRange: number; // the furthest the row can be scrolled
  scrollRange: number; // the furthest the strip can be scrolled
}

export function stripScale(rowWidth: number, viewportWidth: number, maxScrollWidth = MAX_SCROLL_WIDTH): StripScale {
  const width = Math.max(0, rowWidth);
  const viewport = Math.max(0, viewportWidth);
  const scrollWidth = Math.min(width, maxScrollWidth);
  const slack = scrollWidth < width ? END_SLACK : 0;
  return {
    rowWidth: width,
    scrollWidth,
    rowRange: Math.max(0, width - viewport),
    scrollRange: Math.max(0, scrollWidth - viewport - slack),
  };
}

export function isScaled(scale: StripScale): boolean {
  return scale.rowRange !== scale.scrollRange;
}

// How far the row is scrolled when the strip is scrolled to `scrollLeft`.
export function rowOffset(scale: StripScale, scrollLeft: number): number {
  const { rowRange, scrollRange } = scale;
  if (!isScaled(scale)) return Math.min(rowRange, Math.max(0, scrollLeft));
  if (scrollRange <= 0 || scrollLeft <= 0) return 0;
  if (scrollLeft >= scrollRange) return rowRange;
  // Multiplied first, so that whole pixels map without a rounding error in the factor.
  return (scrollLeft * rowRange) / scrollRange;
}

// The strip position that shows the row scrolled by `offset`; not rounded to whole pixels.
export function scrollOffset(scale: StripScale, offset: number): number {
  const { rowRange, scrollRange } = scale;
  if (!isScaled(scale)) return Math.min(scrollRange, Math.max(0, offset));
  if (rowRange <= 0 || offset <= 0) return 0;
  if (offset >= rowRange) return scrollRange;
  return (offset * scrollRange) / rowRange;
}

// Row pixels that one strip pixel stands for (1 below the cap).
export function pixelStep(scale: StripScale): number {
  return isScaled(scale) && scale.scrollRange > 0 ? scale.rowRange / scale.scrollRange : 1;
}

// What is left of row offset `offset` once the strip sits at `scrollLeft`, where the browser
// put it (a whole pixel, an even one far out): at most two strip pixels' worth, by which the
// tiles are shifted so that a placed tile lands exactly. A strip that could not get near (not
// laid out yet) keeps none.
export function remainder(scale: StripScale, offset: number, scrollLeft: number): number {
  const rest = offset - rowOffset(scale, scrollLeft);
  return Math.abs(rest) <= 2 * pixelStep(scale) ? rest : 0;
}
