// Maps the drawer strip's scroll position to a place on the row of all tiles. Browsers stop
// growing an element at some tens of millions of pixels (Firefox near 17.9 million, Chromium
// near 33.5 million), so a long scan's strip scrolls over a capped width, and each scrolled
// pixel stands for several pixels of the tile row; a full scroll still reaches the last tile.
// Below the cap the two are the same.

export const MAX_SCROLL_WIDTH = 15_000_000;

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
  return {
    rowWidth: width,
    scrollWidth,
    rowRange: Math.max(0, width - viewport),
    scrollRange: Math.max(0, scrollWidth - viewport),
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

// What is left of row offset `offset` once the strip sits at `scrollLeft`, the whole pixel the
// browser scrolled to: at most one strip pixel's worth, by which the tiles are shifted so that
// a placed tile lands exactly. A strip that could not get near (not laid out yet) keeps none.
export function remainder(scale: StripScale, offset: number, scrollLeft: number): number {
  const rest = offset - rowOffset(scale, scrollLeft);
  return Math.abs(rest) <= pixelStep(scale) ? rest : 0;
}
