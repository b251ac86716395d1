import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  SETTINGS_KEY,
  loadSettings,
  saveSettings,
  watchStoredSettings,
} from '../../../frontend/src/lib/settings';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, scanOf, type MemoryStorage } from './fakes';

const DEFAULTS = {
  intervalSeconds: 5,
  shuffle: false,
  videoAutoAdvanceOnEnd: true,
  isMuted: false,
  showInfoOverlay: false,
  showThumbnails: false,
};

function storedSettingsOf(store: SlideshowStore) {
  return {
    intervalSeconds: store.intervalSeconds,
    shuffle: store.shuffle,
    videoAutoAdvanceOnEnd: store.videoAutoAdvanceOnEnd,
    isMuted: store.isMuted,
    showInfoOverlay: store.showInfoOverlay,
    showThumbnails: store.showThumbnails,
  };
}

let storage: MemoryStorage;

beforeEach(() => {
  storage = installStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('a new store applies the stored record key by key', () => {
  it.each([
    ['nothing stored', null, {}],
    ['text that is not JSON', '{intervalSeconds: 7', {}],
    ['a bare number', '42', {}],
    ['null', 'null', {}],
    ['a string', '"shuffle"', {}],
    ['an array', '[10, true]', {}],
    ['an interval of 0', '{"intervalSeconds":0}', {}],
    ['a negative interval', '{"intervalSeconds":-3}', {}],
    ['an interval stored as a string', '{"intervalSeconds":"10"}', {}],
    ['an interval just below 1', '{"intervalSeconds":0.99}', {}],
    ['an interval that overflows to Infinity', '{"intervalSeconds":1e999}', {}],
    ['an interval of 400, not clamped on loading', '{"intervalSeconds":400}', { intervalSeconds: 400 }],
    ['a fractional interval', '{"intervalSeconds":2.5}', { intervalSeconds: 2.5 }],
    ['a boolean stored as a string', '{"shuffle":"true"}', {}],
    ['a boolean stored as a number', '{"isMuted":1}', {}],
    [
      'one bad key among good ones',
      '{"intervalSeconds":12,"shuffle":"yes","isMuted":true,"showThumbnails":true}',
      { intervalSeconds: 12, isMuted: true, showThumbnails: true },
    ],
    [
      'every key of the right type',
      '{"intervalSeconds":9,"shuffle":true,"videoAutoAdvanceOnEnd":false,"isMuted":true,"showInfoOverlay":true,"showThumbnails":true}',
      {
        intervalSeconds: 9,
        shuffle: true,
        videoAutoAdvanceOnEnd: false,
        isMuted: true,
        showInfoOverlay: true,
        showThumbnails: true,
      },
    ],
    ['unknown keys', '{"currentIndex":4,"isPlaying":true,"rootPath":"/x"}', {}],
  ])('%s', (_label, stored, expected) => {
    if (stored !== null) storage.values.set(SETTINGS_KEY, stored);
    const store = new SlideshowStore();
    expect(storedSettingsOf(store)).toEqual({ ...DEFAULTS, ...expected });
    // Nothing but the six preferences survives a reload.
    expect(store.currentIndex).toBe(0);
    expect(store.isPlaying).toBe(false);
    expect(store.rootPath).toBeNull();
  });

  it('loads the defaults when storage cannot be read', () => {
    storage.values.set(SETTINGS_KEY, '{"intervalSeconds":9}');
    storage.failing = true;
    expect(loadSettings()).toEqual({});
    expect(storedSettingsOf(new SlideshowStore())).toEqual(DEFAULTS);
  });

  it('loads the defaults when there is no storage at all', () => {
    vi.stubGlobal('localStorage', undefined);
    expect(storedSettingsOf(new SlideshowStore())).toEqual(DEFAULTS);
  });
});

describe('saving', () => {
  it('writes the six keys in their fixed order', () => {
    const store = new SlideshowStore();
    store.toggleMute();
    expect(storage.values.get(SETTINGS_KEY)).toBe(
      '{"intervalSeconds":5,"shuffle":false,"videoAutoAdvanceOnEnd":true,"isMuted":true,"showInfoOverlay":false,"showThumbnails":false}',
    );
  });

  it('ignores a failing storage silently', () => {
    storage.failing = true;
    const warn = vi.spyOn(console, 'warn');
    const error = vi.spyOn(console, 'error');
    expect(() => saveSettings(DEFAULTS)).not.toThrow();
    const store = new SlideshowStore();
    expect(() => store.toggleShuffle()).not.toThrow();
    expect(store.shuffle).toBe(true);
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });

  it.each([
    ['toggleShuffle', (s: SlideshowStore) => s.toggleShuffle(), { shuffle: true }],
    ['toggleMute', (s: SlideshowStore) => s.toggleMute(), { isMuted: true }],
    ['toggleVideoAutoAdvance', (s: SlideshowStore) => s.toggleVideoAutoAdvance(), { videoAutoAdvanceOnEnd: false }],
    ['toggleInfo', (s: SlideshowStore) => s.toggleInfo(), { showInfoOverlay: true }],
    ['toggleThumbnails', (s: SlideshowStore) => s.toggleThumbnails(), { showThumbnails: true }],
    ['setIntervalSeconds', (s: SlideshowStore) => s.setIntervalSeconds(12), { intervalSeconds: 12 }],
  ])('%s survives a reload', (_name, change, expected) => {
    change(new SlideshowStore());
    expect(storedSettingsOf(new SlideshowStore())).toEqual({ ...DEFAULTS, ...expected });
  });

  it.each([
    ['togglePlay', (s: SlideshowStore) => s.togglePlay()],
    ['openDirectoryModal', (s: SlideshowStore) => s.openDirectoryModal()],
    ['closeDirectoryModal', (s: SlideshowStore) => s.closeDirectoryModal()],
    ['next', (s: SlideshowStore) => s.next()],
    ['goTo', (s: SlideshowStore) => s.goTo(0)],
  ])('%s writes nothing', (_name, change) => {
    change(new SlideshowStore());
    expect(storage.values.has(SETTINGS_KEY)).toBe(false);
  });

  it('a direct write reaches storage only with the next persisted change', () => {
    const store = new SlideshowStore();
    store.showThumbnails = true;
    expect(storage.values.has(SETTINGS_KEY)).toBe(false);
    store.toggleMute();
    expect(JSON.parse(storage.values.get(SETTINGS_KEY) ?? '{}')).toMatchObject({
      isMuted: true,
      showThumbnails: true,
    });
  });
});

describe('two tabs', () => {
  const stored = () => JSON.parse(storage.values.get(SETTINGS_KEY) ?? '{}');

  it.each([
    [
      'each keeps the key the other changed',
      (a: SlideshowStore, b: SlideshowStore) => {
        a.toggleShuffle();
        b.toggleMute();
      },
      { shuffle: true, isMuted: true },
    ],
    [
      'the later change of one key wins',
      (a: SlideshowStore, b: SlideshowStore) => {
        a.setIntervalSeconds(10);
        b.setIntervalSeconds(20);
      },
      { intervalSeconds: 20 },
    ],
    [
      'a key changed back in the other tab is stored as changed back',
      (a: SlideshowStore, b: SlideshowStore) => {
        a.toggleInfo();
        b.toggleThumbnails();
        a.toggleInfo();
        b.toggleVideoAutoAdvance();
      },
      { showThumbnails: true, videoAutoAdvanceOnEnd: false },
    ],
    [
      'a direct write still reaches storage with the next change of that tab',
      (a: SlideshowStore, b: SlideshowStore) => {
        a.toggleInfo();
        b.isMuted = true;
        b.toggleShuffle();
      },
      { showInfoOverlay: true, isMuted: true, shuffle: true },
    ],
  ])('%s, although neither heard of the other', (_label, changes, expected) => {
    const a = new SlideshowStore();
    const b = new SlideshowStore();
    changes(a, b);
    expect(stored()).toEqual({ ...DEFAULTS, ...expected });
    // The tab that wrote last shows what it stored.
    expect(storedSettingsOf(b)).toEqual({ ...DEFAULTS, ...expected });
  });

  it('a tab follows what another stored, keeping its own unstored change', () => {
    const a = new SlideshowStore();
    const b = new SlideshowStore();
    b.showThumbnails = true;
    a.toggleShuffle();
    a.setIntervalSeconds(7);
    b.adoptStoredSettings(loadSettings());
    expect(storedSettingsOf(b)).toEqual({ ...DEFAULTS, shuffle: true, intervalSeconds: 7, showThumbnails: true });
    // Nothing was stored by following.
    expect(stored()).toEqual({ ...DEFAULTS, shuffle: true, intervalSeconds: 7 });
  });

  it.each([
    ['a cleared storage', {}],
    ['a record with keys of the wrong type', { shuffle: 'yes', intervalSeconds: 0 }],
    ['a record that repeats what the tab has', { ...DEFAULTS, isMuted: true }],
  ])('%s changes nothing in the tab', (_label, record) => {
    const b = new SlideshowStore();
    b.toggleMute();
    b.adoptStoredSettings(record);
    expect(storedSettingsOf(b)).toEqual({ ...DEFAULTS, isMuted: true });
  });

  it('a shuffle turned on in another tab starts its history at the item on screen', () => {
    const b = new SlideshowStore();
    b.loadScan(scanOf(5));
    b.goTo(3);
    b.adoptStoredSettings({ shuffle: true });
    expect(b.shuffle).toBe(true);
    expect(b.history.toArray()).toEqual([3]);
    expect(b.historyPos).toBe(0);
    expect([...b.visitedSet]).toEqual([3]);
  });

  it('hears only changes of the settings record, and stops when told', () => {
    const target = new EventTarget();
    vi.stubGlobal('window', target);
    const heard: unknown[] = [];
    const stop = watchStoredSettings((record) => heard.push(record));
    const storageEvent = (key: string | null, newValue: string | null) =>
      Object.assign(new Event('storage'), { key, newValue });
    target.dispatchEvent(storageEvent('other', '{"shuffle":true}'));
    target.dispatchEvent(storageEvent(SETTINGS_KEY, '{"shuffle":true}'));
    target.dispatchEvent(storageEvent(SETTINGS_KEY, 'not json'));
    target.dispatchEvent(storageEvent(null, null));
    stop();
    target.dispatchEvent(storageEvent(SETTINGS_KEY, '{"isMuted":true}'));
    expect(heard).toEqual([{ shuffle: true }, {}, {}]);
  });
});
