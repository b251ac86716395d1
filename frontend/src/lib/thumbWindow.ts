// Which drawer tiles exist for a place on the row of all tiles: only those near the visible
// part, so the strip costs the same at 400 items as at millions. Offsets here are row pixels
// (tile i starts at i x TILE_STRIDE); `stripScale` maps them to the strip's scroll position.

export const TILE_WIDTH = 108;
export const TILE_GAP = 10;
export const TILE_STRIDE = TILE_WIDTH + TILE_GAP;
// Tiles kept on each side beyond the visible ones, so a quick scroll never shows a hole.
export const OVERSCAN_TILES = 8;

export interface ThumbWindow {
  start: number; // first tile that exists
  end: number; // one past the last tile that exists
}

export function rowWidth(count: number): number {
  return count > 0 ? count * TILE_STRIDE - TILE_GAP : 0;
}

export function thumbWindow(
  count: number,
  offset: number,
  viewportWidth: number,
  overscan = OVERSCAN_TILES,
): ThumbWindow {
  if (count <= 0) return { start: 0, end: 0 };
  const left = Math.max(0, offset);
  const width = Math.max(0, viewportWidth);
  const firstVisible = Math.min(count - 1, Math.floor(left / TILE_STRIDE));
  // The last tile that starts before the right edge; a place can be a fraction of a pixel.
  const lastVisible = Math.max(firstVisible, Math.min(count - 1, Math.ceil((left + width) / TILE_STRIDE) - 1));
  return {
    start: Math.max(0, firstVisible - overscan),
    end: Math.min(count, lastVisible + 1 + overscan),
  };
}

// The row offset that puts tile `index` in the middle of the strip, within the row's range.
export function centredOffset(index: number, count: number, viewportWidth: number): number {
  const wanted = index * TILE_STRIDE + TILE_WIDTH / 2 - viewportWidth / 2;
  return clampOffset(Math.round(wanted), count, viewportWidth);
}

// The row offset nearest to `offset` at which tile `index` lies wholly in view.
export function revealingOffset(index: number, offset: number, count: number, viewportWidth: number): number {
  const left = index * TILE_STRIDE;
  const right = left + TILE_WIDTH;
  if (left < offset) return clampOffset(left, count, viewportWidth);
  if (right > offset + viewportWidth) return clampOffset(right - viewportWidth, count, viewportWidth);
  return offset;
}

function clampOffset(offset: number, count: number, viewportWidth: number): number {
  const max = Math.max(0, rowWidth(count) - viewportWidth);
  return Math.min(max, Math.max(0, offset));
}
