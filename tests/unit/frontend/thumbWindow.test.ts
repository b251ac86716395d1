// The drawer window: which tiles exist for a scroll position, and where the strip opens.
import { describe, expect, it } from 'vitest';
import {
  centredScrollLeft,
  stripWidth,
  thumbWindow,
  TILE_STRIDE,
  TILE_WIDTH,
} from '../../../frontend/src/lib/thumbWindow';

// Where the first existing tile begins, given the strip's flex gap after the leading spacer.
function firstTileLeft(leadingSpace: number): number {
  return leadingSpace > 0 ? leadingSpace + (TILE_STRIDE - TILE_WIDTH) : 0;
}

describe('thumbWindow', () => {
  it.each([
    // count, scrollLeft, viewport, overscan, start, end
    ['an empty scan', 0, 0, 1000, 8, 0, 0],
    ['a short scan, all in view', 5, 0, 1000, 8, 0, 5],
    ['the start of a long scan', 100_000, 0, 1180, 2, 0, 12],
    ['the middle of a long scan', 100_000, 50_000 * 118, 1180, 2, 49_998, 50_012],
    ['a tile cut at the left edge', 1000, 118 * 10 + 50, 236, 0, 10, 13],
    ['the end of a long scan', 100_000, stripWidth(100_000) - 1180, 1180, 2, 99_987, 100_000],
    ['a position past the end', 10, 1e9, 500, 1, 8, 10],
    ['a negative position', 10, -50, 236, 0, 0, 2],
    ['no width yet', 100, 0, 0, 3, 0, 4],
  ])('%s', (_label, count, scrollLeft, viewport, overscan, start, end) => {
    const range = thumbWindow(count, scrollLeft, viewport, overscan);
    expect([range.start, range.end]).toEqual([start, end]);
  });

  it.each([
    [400, 0],
    [400, 123 * 118],
    [400, stripWidth(400) - 700],
    [100_000, 37_123 * 118 + 40],
    [100_000, stripWidth(100_000) - 1280],
  ])('keeps the full strip width and every tile at its place (%i items at %i px)', (count, scrollLeft) => {
    const range = thumbWindow(count, scrollLeft, 1280);
    const tiles = range.end - range.start;
    const gaps = (range.leadingSpace > 0 ? 1 : 0) + (range.trailingSpace > 0 ? 1 : 0) + tiles - 1;
    const width = range.leadingSpace + tiles * TILE_WIDTH + gaps * (TILE_STRIDE - TILE_WIDTH) + range.trailingSpace;
    expect(width).toBe(stripWidth(count));
    expect(firstTileLeft(range.leadingSpace)).toBe(range.start * TILE_STRIDE);
  });

  it('does not grow with the number of items', () => {
    const small = thumbWindow(400, 200 * 118, 1280);
    const large = thumbWindow(100_000, 50_000 * 118, 1280);
    expect(large.end - large.start).toBe(small.end - small.start);
  });
});

describe('centredScrollLeft', () => {
  it.each([
    ['a tile in the middle', 249, 400, 1000, 249 * 118 + 54 - 500],
    ['the first tile stays at the start', 0, 400, 1000, 0],
    ['the last tile stops at the end', 399, 400, 1000, stripWidth(400) - 1000],
    ['a strip narrower than the view', 2, 3, 1000, 0],
    ['an odd width is rounded', 10, 400, 701, Math.round(10 * 118 + 54 - 350.5)],
  ])('%s', (_label, index, count, viewport, expected) => {
    expect(centredScrollLeft(index, count, viewport)).toBe(expected);
  });

  it('puts the tile in the middle of the window it makes', () => {
    const left = centredScrollLeft(50_000, 100_000, 1280);
    const range = thumbWindow(100_000, left, 1280);
    expect(range.start).toBeLessThanOrEqual(50_000);
    expect(range.end).toBeGreaterThan(50_000);
    const tileCentre = 50_000 * TILE_STRIDE + TILE_WIDTH / 2 - left;
    expect(Math.abs(tileCentre - 640)).toBeLessThanOrEqual(1);
  });
});
