import { describe, expect, it } from 'vitest';
import {
  STAGE_STEPS,
  TILE_STEPS,
  grownBox,
  pictureBoxKeeper,
  stageBox,
  stepUp,
  tileBox,
} from '../../../frontend/src/lib/renditionBox';

describe('rounding up to a step', () => {
  it.each([
    [1, 640],
    [640, 640],
    [641, 960],
    [1920, 1920],
    [3841, 5120],
    [7680, 7680],
    [20000, 7680],
  ])('%s pixels ask for %s', (pixels, step) => {
    expect(stepUp(pixels, STAGE_STEPS)).toBe(step);
  });
});

describe('the stage box', () => {
  it.each([
    ['a laptop window', 1280, 800, 1, { width: 1280, height: 960 }],
    ['the same window on a double-density screen', 1280, 800, 2, { width: 2560, height: 1920 }],
    ['full HD', 1920, 1080, 1, { width: 1920, height: 1280 }],
    ['fullscreen on a 4K screen at 150 %', 2560, 1440, 1.5, { width: 3840, height: 2560 }],
    ['fullscreen on a 4K screen', 3840, 2160, 1, { width: 3840, height: 2560 }],
    ['a phone held upright', 390, 844, 3, { width: 1280, height: 2560 }],
    ['the phone on its side', 844, 390, 3, { width: 2560, height: 1280 }],
    ['a fractional ratio rounds the pixels up first', 1280, 640, 1.0000001, { width: 1920, height: 960 }],
    ['an 8K wall', 7680, 4320, 2, { width: 7680, height: 7680 }],
    ['a window not laid out yet', 0, 0, 1, { width: 640, height: 640 }],
    ['a broken ratio counts as 1', 1280, 800, Number.NaN, { width: 1280, height: 960 }],
  ])('%s', (_label, width, height, ratio, box) => {
    expect(stageBox(width, height, ratio)).toEqual(box);
  });

  it('only the steps are ever asked for, so similar windows share one cache entry', () => {
    for (let width = 1; width < 4000; width += 37) {
      const box = stageBox(width, width / 2, 1.25);
      expect(STAGE_STEPS).toContain(box.width);
      expect(STAGE_STEPS).toContain(box.height);
      expect(box.width).toBeGreaterThanOrEqual(Math.min(7680, Math.ceil(width * 1.25)));
    }
  });
});

describe('the drawer tile box', () => {
  it.each([
    [1, 128],
    [1.5, 192],
    [2, 192],
    [2.5, 256],
    [3, 384],
    [4, 384],
  ])('at a pixel ratio of %s it is %s square', (ratio, side) => {
    expect(tileBox(ratio)).toEqual({ width: side, height: side });
    expect(TILE_STEPS).toContain(side);
  });
});

describe('the box kept for the picture on screen', () => {
  const shown = { width: 1920, height: 1280 };

  it.each([
    ['a smaller window keeps the larger picture', { width: 1280, height: 960 }, shown],
    ['the same box is the same object, so nothing reloads', { width: 1920, height: 1280 }, shown],
    ['a wider window grows the width only', { width: 2560, height: 960 }, { width: 2560, height: 1280 }],
    ['fullscreen on 4K grows both', { width: 3840, height: 2560 }, { width: 3840, height: 2560 }],
  ])('%s', (_label, wanted, expected) => {
    const result = grownBox(shown, wanted);
    expect(result).toEqual(expected);
    if (expected === shown) expect(result).toBe(shown);
  });
});

describe('following one picture through window changes', () => {
  it('grows for the same picture and starts afresh for the next', () => {
    const boxFor = pictureBoxKeeper<string>();
    const small = { width: 1280, height: 960 };
    const large = { width: 3840, height: 2560 };
    expect(boxFor('a', small)).toEqual(small);
    expect(boxFor('a', large)).toEqual(large); // fullscreen on a 4K screen
    expect(boxFor('a', small)).toEqual(large); // back from fullscreen: nothing reloads
    expect(boxFor('b', small)).toEqual(small); // the next picture fits the window again
  });
});
