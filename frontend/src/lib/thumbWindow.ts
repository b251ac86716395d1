// Which drawer tiles exist for a given scroll position: only those near the visible part of the
// strip, with spacers keeping the strip's full scroll width.

export const TILE_WIDTH = 108;
export const TILE_GAP = 10;
export const TILE_STRIDE = TILE_WIDTH + TILE_GAP;
// Tiles kept on each side beyond the visible ones, so a quick scroll never shows a hole.
export const OVERSCAN_TILES = 8;

export interface ThumbWindow {
  start: number; // first tile that exists
  end: number; // one past the last tile that exists
  leadingSpace: number; // width of the spacer before the first tile, 0 for none
  trailingSpace: number; // width of the spacer after the last tile, 0 for none
}

export function stripWidth(count: number): number {
  return count > 0 ? count * TILE_STRIDE - TILE_GAP : 0;
}

// The strip's flex gap also follows each spacer, so a spacer is one gap short of the tiles it
// stands for.
function spaceFor(tiles: number): number {
  return tiles > 0 ? tiles * TILE_STRIDE - TILE_GAP : 0;
}

export function thumbWindow(
  count: number,
  scrollLeft: number,
  viewportWidth: number,
  overscan = OVERSCAN_TILES,
): ThumbWindow {
  if (count <= 0) return { start: 0, end: 0, leadingSpace: 0, trailingSpace: 0 };
  const left = Math.max(0, scrollLeft);
  const width = Math.max(0, viewportWidth);
  const firstVisible = Math.min(count - 1, Math.floor(left / TILE_STRIDE));
  const lastVisible = Math.min(count - 1, Math.floor((left + Math.max(width - 1, 0)) / TILE_STRIDE));
  const start = Math.max(0, firstVisible - overscan);
  const end = Math.min(count, lastVisible + 1 + overscan);
  return {
    start,
    end,
    leadingSpace: spaceFor(start),
    trailingSpace: spaceFor(count - end),
  };
}

// Scroll position that puts tile `index` in the middle of the strip, within the scroll range.
export function centredScrollLeft(index: number, count: number, viewportWidth: number): number {
  const wanted = index * TILE_STRIDE + TILE_WIDTH / 2 - viewportWidth / 2;
  const max = Math.max(0, stripWidth(count) - viewportWidth);
  return Math.round(Math.min(max, Math.max(0, wanted)));
}
