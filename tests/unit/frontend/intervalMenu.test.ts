import { describe, expect, it, vi } from 'vitest';
import {
  INTERVAL_PRESETS,
  chooseInterval,
  intervalLabel,
  isCommittableCustom,
  isPresetActive,
} from '../../../frontend/src/lib/intervalMenu';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage } from './fakes';

describe('the interval popover', () => {
  it('marks only the preset that equals the interval exactly', () => {
    expect(INTERVAL_PRESETS.filter((preset) => isPresetActive(preset, 10))).toEqual([10]);
    expect(INTERVAL_PRESETS.filter((preset) => isPresetActive(preset, 2.5))).toEqual([]);
    expect(INTERVAL_PRESETS.map(intervalLabel).join(' ')).toBe('1s 2s 3s 5s 10s 15s 30s');
    expect(intervalLabel(2.5)).toBe('2.5s');
  });

  it.each([
    [null, false],
    [Number.NaN, false],
    [0, false],
    [0.5, false],
    [-3, false],
    [1, true],
    [2.5, true],
    [500, true],
  ])('a custom value of %s commits: %s', (value, commits) => {
    expect(isCommittableCustom(value)).toBe(commits);
  });

  it.each([
    [10, 10, 10],
    [500, 300, 500],
    [2.5, 2.5, 2.5],
  ])('choosing %s sets %s, keeps %s in the field and closes', (seconds, stored, kept) => {
    const storage = installStorage();
    const store = new SlideshowStore();
    store.progress = 80;
    const menu = { customInterval: 5 as number | null, showIntervalMenu: true };
    chooseInterval(store, menu, seconds);
    expect(store.intervalSeconds).toBe(stored);
    expect(store.progress).toBe(0);
    expect(menu).toEqual({ customInterval: kept, showIntervalMenu: false });
    expect(JSON.parse(storage.getItem('slideshow_settings') ?? '{}').intervalSeconds).toBe(stored);
    vi.unstubAllGlobals();
  });
});
