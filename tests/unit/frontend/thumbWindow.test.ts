// The drawer window: which tiles exist for a place on the tile row, and where the row opens or
// moves to show a tile.
import { describe, expect, it } from 'vitest';
import {
  centredOffset,
  revealingOffset,
  rowWidth,
  thumbWindow,
  TILE_STRIDE,
  TILE_WIDTH,
} from '../../../frontend/src/lib/thumbWindow';

describe('thumbWindow', () => {
  it.each([
    // count, offset, viewport, overscan, start, end
    ['an empty scan', 0, 0, 1000, 8, 0, 0],
    ['a short scan, all in view', 5, 0, 1000, 8, 0, 5],
    ['the start of a long scan', 100_000, 0, 1180, 2, 0, 12],
    ['the middle of a long scan', 100_000, 50_000 * 118, 1180, 2, 49_998, 50_012],
    ['a tile cut at the left edge', 1000, 118 * 10 + 50, 236, 0, 10, 13],
    ['a fractional place shows half a pixel of a third tile', 1000, 118 * 10 + 0.5, 236, 0, 10, 13],
    ['tiles that end at the right edge', 1000, 118 * 10, 236, 0, 10, 12],
    ['the end of a long scan', 100_000, rowWidth(100_000) - 1180, 1180, 2, 99_987, 100_000],
    ['the end of two million', 2_000_000, rowWidth(2_000_000) - 390, 390, 1, 1_999_995, 2_000_000],
    ['a place past the end', 10, 1e9, 500, 1, 8, 10],
    ['a negative place', 10, -50, 236, 0, 0, 2],
    ['no width yet', 100, 0, 0, 3, 0, 4],
  ])('%s', (_label, count, offset, viewport, overscan, start, end) => {
    expect(thumbWindow(count, offset, viewport, overscan)).toEqual({ start, end });
  });

  it('covers the visible part and does not grow with the number of items', () => {
    const small = thumbWindow(400, 200 * 118 + 37, 1280);
    const large = thumbWindow(2_000_000, 1_500_000 * 118 + 37, 1280);
    expect(large.end - large.start).toBe(small.end - small.start);
    expect(large.start * TILE_STRIDE).toBeLessThanOrEqual(1_500_000 * 118 + 37);
    expect(large.end * TILE_STRIDE).toBeGreaterThanOrEqual(1_500_000 * 118 + 37 + 1280);
  });
});

describe('centredOffset', () => {
  it.each([
    ['a tile in the middle', 249, 400, 1000, 249 * 118 + 54 - 500],
    ['the first tile stays at the start', 0, 400, 1000, 0],
    ['the last tile stops at the end', 399, 400, 1000, rowWidth(400) - 1000],
    ['a row narrower than the view', 2, 3, 1000, 0],
    ['an odd width is rounded', 10, 400, 701, Math.round(10 * 118 + 54 - 350.5)],
    ['near the end of a million', 999_000, 1_000_000, 1280, 999_000 * 118 + 54 - 640],
  ])('%s', (_label, index, count, viewport, expected) => {
    expect(centredOffset(index, count, viewport)).toBe(expected);
  });

  it('puts the tile in the middle of the window it makes', () => {
    const offset = centredOffset(50_000, 100_000, 1280);
    const range = thumbWindow(100_000, offset, 1280);
    expect(range.start).toBeLessThanOrEqual(50_000);
    expect(range.end).toBeGreaterThan(50_000);
    const tileCentre = 50_000 * TILE_STRIDE + TILE_WIDTH / 2 - offset;
    expect(Math.abs(tileCentre - 640)).toBeLessThanOrEqual(1);
  });
});

describe('revealingOffset', () => {
  it.each([
    // index, offset, expected: the nearest place with the whole tile in a 500 px view
    ['a tile in view stays', 10, 1000, 1000],
    ['a tile cut on the left comes to the left edge', 10, 1200, 1180],
    ['a tile cut on the right comes to the right edge', 14, 1180, 14 * 118 + 108 - 500],
    ['a tile far to the right', 300, 0, 300 * 118 + 108 - 500],
    ['the last tile stops at the end', 399, 0, rowWidth(400) - 500],
  ])('%s', (_label, index, offset, expected) => {
    expect(revealingOffset(index, offset, 400, 500)).toBe(expected);
  });
});
