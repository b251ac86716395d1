// The drawer strip's scroll position against the place on the tile row: exact ends, round trips,
// order kept, and no scaling at all below the browsers' width limit.
import { describe, expect, it } from 'vitest';
import {
  MAX_SCROLL_WIDTH,
  pixelStep,
  remainder,
  rowOffset,
  scrollOffset,
  stripScale,
  type StripScale,
} from '../../../frontend/src/lib/stripScale';
import { rowWidth } from '../../../frontend/src/lib/thumbWindow';

// Row widths of scans of the given sizes, seen through a strip of the given width.
const SCALED: Array<[string, StripScale]> = [
  ['300,000 items, 1280 wide', stripScale(rowWidth(300_000), 1280)],
  ['1,000,000 items, 390 wide', stripScale(rowWidth(1_000_000), 390)],
  ['2,000,000 items, 1280 wide', stripScale(rowWidth(2_000_000), 1280)],
  ['20,000,000 items, 700 wide', stripScale(rowWidth(20_000_000), 700)],
];

describe('stripScale', () => {
  it('caps the scroll width below what a browser can lay out', () => {
    for (const [, scale] of SCALED) {
      expect(scale.scrollWidth).toBe(MAX_SCROLL_WIDTH);
      // A couple of pixels short of the strip's furthest position, which the browser rounds.
      const furthest = MAX_SCROLL_WIDTH - (scale.rowWidth - scale.rowRange);
      expect(scale.scrollRange).toBeLessThan(furthest);
      expect(scale.scrollRange).toBeGreaterThanOrEqual(furthest - 2);
      expect(rowOffset(scale, furthest)).toBe(scale.rowRange);
    }
    expect(MAX_SCROLL_WIDTH).toBeLessThan(17_000_000);
  });

  it.each([
    ['an empty scan', 0, 1280],
    ['400 items', 400, 1280],
    ['100,000 items', 100_000, 700],
    ['the last count below the cap', Math.floor((MAX_SCROLL_WIDTH + 10) / 118), 390],
  ])('leaves %s unscaled: every position is its own place', (_label, count, viewport) => {
    const scale = stripScale(rowWidth(count), viewport);
    expect(scale.scrollWidth).toBe(rowWidth(count));
    expect(scale.scrollRange).toBe(scale.rowRange);
    expect(pixelStep(scale)).toBe(1);
    for (const position of [0, 1, 117, 5_000.5, scale.rowRange - 1, scale.rowRange]) {
      const clamped = Math.min(scale.rowRange, Math.max(0, position));
      expect(rowOffset(scale, position)).toBe(clamped);
      expect(scrollOffset(scale, position)).toBe(clamped);
    }
  });

  it('leaves a strip narrower than its view unscrolled', () => {
    const scale = stripScale(rowWidth(3), 1280);
    expect([scale.rowRange, scale.scrollRange]).toEqual([0, 0]);
    expect(rowOffset(scale, 50)).toBe(0);
    expect(scrollOffset(scale, 50)).toBe(0);
  });

  it.each(SCALED)('maps the ends exactly (%s)', (_label, scale) => {
    expect(rowOffset(scale, 0)).toBe(0);
    expect(rowOffset(scale, scale.scrollRange)).toBe(scale.rowRange);
    expect(scrollOffset(scale, 0)).toBe(0);
    expect(scrollOffset(scale, scale.rowRange)).toBe(scale.scrollRange);
    // Positions outside the range (an overscrolled strip, a stale offset) stay at the ends.
    expect(rowOffset(scale, -40)).toBe(0);
    expect(rowOffset(scale, scale.scrollRange + 40)).toBe(scale.rowRange);
    expect(scrollOffset(scale, -40)).toBe(0);
    expect(scrollOffset(scale, scale.rowRange + 40)).toBe(scale.scrollRange);
  });

  it.each(SCALED)('round trips both ways (%s)', (_label, scale) => {
    for (const fraction of [1e-7, 0.001, 0.25, 0.5, 0.73, 0.999, 1 - 1e-7]) {
      const position = Math.round(scale.scrollRange * fraction);
      expect(scrollOffset(scale, rowOffset(scale, position))).toBeCloseTo(position, 6);
      const offset = Math.round(scale.rowRange * fraction);
      expect(rowOffset(scale, scrollOffset(scale, offset))).toBeCloseTo(offset, 4);
      // Through a whole strip pixel, a place comes back within one pixel's worth of row.
      const back = rowOffset(scale, Math.round(scrollOffset(scale, offset)));
      expect(Math.abs(back - offset)).toBeLessThanOrEqual(pixelStep(scale) / 2 + 1e-6);
    }
  });

  it.each(SCALED)('keeps the order of positions, one strip pixel moving the row less than its view (%s)', (_label, scale) => {
    const step = pixelStep(scale);
    const viewport = scale.rowWidth - scale.rowRange;
    expect(step).toBeGreaterThan(1);
    // Every tile passes through the view as the strip scrolls pixel by pixel.
    expect(step).toBeLessThan(viewport);
    const starts = [0, 1, 2, Math.floor(scale.scrollRange / 2), scale.scrollRange - 2];
    for (const start of starts) {
      let previous = rowOffset(scale, start);
      for (let position = start + 1; position <= Math.min(start + 3, scale.scrollRange); position++) {
        const next = rowOffset(scale, position);
        expect(next).toBeGreaterThan(previous);
        expect(next - previous).toBeCloseTo(step, 4);
        previous = next;
      }
    }
  });

  it('moves two million tiles by less than a tile per strip pixel', () => {
    expect(pixelStep(stripScale(rowWidth(2_000_000), 390))).toBeLessThan(118);
  });

  it('reaches the last tile of two million at the end of the strip', () => {
    const count = 2_000_000;
    const scale = stripScale(rowWidth(count), 1280);
    const lastTileLeft = (count - 1) * 118;
    const shown = rowOffset(scale, scale.scrollRange);
    expect(lastTileLeft - shown + 108).toBe(1280);
  });
});

describe('remainder', () => {
  it.each([
    ['the nearest whole pixel', 0],
    ['the next even pixel, as the browser scrolls far out', 1],
  ])('is what %s leaves of a place, so the place is met exactly', (_label, rounding) => {
    const scale = stripScale(rowWidth(1_000_000), 1280);
    const wanted = 117_881_430;
    const position = Math.round(scrollOffset(scale, wanted)) + rounding;
    const rest = remainder(scale, wanted, position);
    expect(rest).not.toBe(0);
    expect(Math.abs(rest)).toBeLessThanOrEqual(2 * pixelStep(scale));
    expect(rowOffset(scale, position) + rest).toBeCloseTo(wanted, 6);
  });

  it('is nothing below the cap, and nothing when the strip could not get near', () => {
    const small = stripScale(rowWidth(400), 1280);
    expect(remainder(small, 5000, 5000)).toBe(0);
    const large = stripScale(rowWidth(1_000_000), 1280);
    // A strip not laid out yet stays at 0 whatever it was asked for.
    expect(remainder(large, 50_000_000, 0)).toBe(0);
  });
});
