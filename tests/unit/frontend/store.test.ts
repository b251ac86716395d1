import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, scanOf, seededRandom } from './fakes';

beforeEach(() => {
  installStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Draws come from the list in turn, so the picks of a shuffle are known in advance.
function scripted(...draws: number[]): () => number {
  let next = 0;
  return () => draws[next++ % draws.length];
}

function loaded(count: number, options: { shuffle?: boolean; random?: () => number } = {}) {
  const store = new SlideshowStore({ random: options.random ?? Math.random });
  store.shuffle = options.shuffle ?? false;
  store.loadScan(scanOf(count));
  return store;
}

describe('before a scan is loaded', () => {
  it('has no media and no current item', () => {
    const store = new SlideshowStore();
    expect(store.hasMedia).toBe(false);
    expect(store.total).toBe(0);
    expect(store.currentItem).toBeNull();
    expect(store.currentMediaUrl).toBeNull();
    expect(store.history.toArray()).toEqual([]);
    expect(store.historyPos).toBe(-1);
    expect(store.isHudVisible).toBe(true);
    expect(store.videoAutoAdvanceOnEnd).toBe(true);
  });

  it('ignores navigation', () => {
    const store = new SlideshowStore();
    store.progress = 40;
    store.next();
    store.previous();
    store.goTo(0);
    expect(store.currentIndex).toBe(0);
    expect(store.progress).toBe(40);
  });

  it('turns shuffle on without a history, which the next scan starts at [0]', () => {
    const store = new SlideshowStore();
    store.toggleShuffle();
    expect(store.shuffle).toBe(true);
    expect(store.history.toArray()).toEqual([]);
    expect(store.historyPos).toBe(-1);
    store.loadScan(scanOf(3));
    expect(store.history.toArray()).toEqual([0]);
    expect(store.historyPos).toBe(0);
    expect([...store.visitedSet]).toEqual([0]);
  });
});

describe('loadScan', () => {
  it('replaces the scan, starts at the first item and plays', () => {
    const store = loaded(4, { shuffle: true, random: scripted(0.9) });
    store.next();
    store.progress = 55;
    store.openDirectoryModal();
    store.isPlaying = false;

    store.loadScan(scanOf(2, 'second'));
    expect(store.scanId).toBe('second');
    expect(store.rootPath).toBe('/pictures');
    expect(store.total).toBe(2);
    expect(store.currentIndex).toBe(0);
    expect(store.progress).toBe(0);
    expect(store.history.toArray()).toEqual([0]);
    expect(store.historyPos).toBe(0);
    expect([...store.visitedSet]).toEqual([0]);
    expect(store.isPlaying).toBe(true);
    expect(store.showDirectoryModal).toBe(false);
    expect(store.currentItem?.name).toBe('item-0.jpg');
    expect(store.currentMediaUrl).toBe('/api/media/second/0');
  });
});

describe('sequential order', () => {
  it.each([
    ['next wraps from the last item to the first', 3, 2, (s: SlideshowStore) => s.next(), 0],
    ['previous wraps from the first item to the last', 3, 0, (s: SlideshowStore) => s.previous(), 2],
    ['next moves one forward', 5, 1, (s: SlideshowStore) => s.next(), 2],
    ['previous moves one back', 5, 3, (s: SlideshowStore) => s.previous(), 2],
    ['next with one item stays', 1, 0, (s: SlideshowStore) => s.next(), 0],
    ['previous with one item stays', 1, 0, (s: SlideshowStore) => s.previous(), 0],
  ])('%s', (_label, count, start, step, expected) => {
    const store = loaded(count);
    store.currentIndex = start;
    store.progress = 70;
    step(store);
    expect(store.currentIndex).toBe(expected);
    expect(store.progress).toBe(0);
    expect(store.history.toArray()).toEqual([0]);
  });
});

describe('smart shuffle', () => {
  it('with one item stays on it and records every step', () => {
    const store = loaded(1, { shuffle: true });
    store.next();
    store.next();
    expect(store.currentIndex).toBe(0);
    expect(store.history.toArray()).toEqual([0, 0, 0]);
    expect(store.historyPos).toBe(2);
  });

  it('with two items alternates strictly, across cycles too', () => {
    const store = loaded(2, { shuffle: true, random: seededRandom(7) });
    for (let step = 0; step < 9; step++) store.next();
    expect(store.history.toArray()).toEqual([0, 1, 0, 1, 0, 1, 0, 1, 0, 1]);
  });

  it('draws uniformly among the unseen items in ascending order', () => {
    // Unseen after item 0 are [1, 2, 3]: 0.5 picks the middle one, then [1, 3] and 0.99 picks 3.
    const store = loaded(4, { shuffle: true, random: scripted(0.5, 0.99, 0) });
    store.next();
    store.next();
    store.next();
    expect(store.history.toArray()).toEqual([0, 2, 3, 1]);
    expect([...store.visitedSet].sort()).toEqual([0, 1, 2, 3]);
  });

  it('survives a random source that returns 1', () => {
    const store = loaded(3, { shuffle: true, random: () => 1 });
    store.next();
    expect(store.currentIndex).toBe(2);
  });

  it('walks back through the history, then steps sequentially without recording', () => {
    // Draws give history [0, 2, 1].
    const store = loaded(3, { shuffle: true, random: scripted(0.99, 0) });
    store.next();
    store.next();
    expect(store.history.toArray()).toEqual([0, 2, 1]);
    expect(store.historyPos).toBe(2);

    const seen: Array<[number, number]> = [];
    for (let step = 0; step < 3; step++) {
      store.progress = 30;
      store.previous();
      expect(store.progress).toBe(0);
      seen.push([store.currentIndex, store.historyPos]);
    }
    expect(seen).toEqual([
      [2, 1],
      [0, 0],
      [2, 0],
    ]);
    expect(store.history.toArray()).toEqual([0, 2, 1]);
    expect([...store.visitedSet].sort()).toEqual([0, 1, 2]);

    // Forward again replays the recorded order instead of drawing.
    store.next();
    expect(store.currentIndex).toBe(2);
    expect(store.historyPos).toBe(1);
    expect(store.history.toArray()).toEqual([0, 2, 1]);
  });

  it('starts a new cycle once every item was shown', () => {
    const store = loaded(3, { shuffle: true, random: scripted(0, 0, 0.99) });
    store.next(); // 1
    store.next(); // 2, cycle complete
    store.next(); // new cycle from {2}: candidates [0, 1], 0.99 picks 1
    expect(store.history.toArray()).toEqual([0, 1, 2, 1]);
    expect([...store.visitedSet].sort()).toEqual([1, 2]);
  });

  it('toggling shuffle on restarts the history at the current item; off keeps it', () => {
    const store = loaded(5);
    store.goTo(3);
    store.toggleShuffle();
    expect(store.history.toArray()).toEqual([3]);
    expect(store.historyPos).toBe(0);
    expect([...store.visitedSet]).toEqual([3]);

    store.next();
    const history = store.history;
    store.toggleShuffle();
    expect(store.shuffle).toBe(false);
    expect(store.history).toBe(history);
    store.next();
    expect(store.history).toBe(history);
  });

  // The item on screen when a cycle ends counts as shown in the next one, so the first cycle
  // is the loaded item plus n - 1 draws, and every later one n - 1 draws after that item.
  it('shows every item once per cycle and never opens a cycle with the item just shown', () => {
    const everyItem = (count: number) => Array.from({ length: count }, (_, i) => i);
    for (let seed = 1; seed <= 200; seed++) {
      const count = 2 + (seed % 9);
      const cycles = 6;
      const store = loaded(count, { shuffle: true, random: seededRandom(seed) });
      for (let step = 0; step < cycles * (count - 1); step++) store.next();
      const history = store.history.toArray();
      for (let cycle = 0; cycle < cycles; cycle++) {
        const start = 1 + cycle * (count - 1);
        const carried = history[start - 1];
        const draws = history.slice(start, start + count - 1);
        const label = `seed ${seed}, history ${JSON.stringify(history)}, cycle ${cycle}`;
        expect([carried, ...draws].toSorted((a, b) => a - b), label).toEqual(everyItem(count));
        expect(draws[0], label).not.toBe(carried);
      }
    }
  });
});

describe('goTo', () => {
  it('in sequential mode only moves', () => {
    const store = loaded(4);
    store.progress = 20;
    store.goTo(3);
    expect(store.currentIndex).toBe(3);
    expect(store.progress).toBe(0);
    expect(store.history.toArray()).toEqual([0]);
  });

  it('in shuffle mode cuts the history ahead of the current place', () => {
    const store = loaded(5, { shuffle: true, random: scripted(0) });
    store.next(); // 1
    store.next(); // 2
    store.previous();
    store.previous();
    expect(store.historyPos).toBe(0);

    store.goTo(4);
    expect(store.history.toArray()).toEqual([0, 4]);
    expect(store.historyPos).toBe(1);
    expect(store.currentIndex).toBe(4);
    expect(store.visitedSet.has(4)).toBe(true);
  });

  it.each([
    ['-1', -1],
    ['n', 3],
    ['past n', 10],
    ['a fraction', 1.5],
  ])('ignores %s entirely', (_label, index) => {
    const store = loaded(3, { shuffle: true });
    store.currentIndex = 1;
    store.progress = 45;
    const history = store.history;
    const visited = store.visitedSet;
    store.goTo(index);
    expect(store.currentIndex).toBe(1);
    expect(store.progress).toBe(45);
    expect(store.history).toBe(history);
    expect(store.visitedSet).toBe(visited);
  });
});

describe('setIntervalSeconds', () => {
  it.each([
    [0.5, 1],
    [1, 1],
    [2.5, 2.5],
    [300, 300],
    [1000, 300],
    [-4, 1],
    [Infinity, 300],
  ])('%s gives %s and restarts the current picture', (seconds, expected) => {
    const store = loaded(2);
    store.progress = 80;
    store.setIntervalSeconds(seconds);
    expect(store.intervalSeconds).toBe(expected);
    expect(store.progress).toBe(0);
  });

  it('keeps the interval when given something that is no number', () => {
    const store = loaded(2);
    store.setIntervalSeconds(Number.NaN);
    expect(store.intervalSeconds).toBe(5);
  });
});

describe('derived values', () => {
  it('percent-encodes the scan id in media URLs but never the item id', () => {
    const store = new SlideshowStore();
    store.loadScan({ ...scanOf(3), scan_id: 'a b/c?d' });
    store.goTo(2);
    expect(store.currentMediaUrl).toBe('/api/media/a%20b%2Fc%3Fd/2');
  });

  it('has no current item when the index lies outside the items', () => {
    const store = loaded(2);
    store.currentIndex = 2;
    expect(store.currentItem).toBeNull();
    expect(store.currentMediaUrl).toBeNull();
  });
});

describe('toggleFullscreen', () => {
  function fakeDocument(options: { fullscreen: boolean; fail?: Error }) {
    const doc = {
      fullscreenElement: options.fullscreen ? {} : null,
      exitFullscreen: vi.fn(() => (options.fail ? Promise.reject(options.fail) : Promise.resolve())),
      documentElement: {
        requestFullscreen: vi.fn(() =>
          options.fail ? Promise.reject(options.fail) : Promise.resolve(),
        ),
      },
    };
    vi.stubGlobal('document', doc);
    return doc;
  }

  it('asks for fullscreen on the whole page and records it once granted', async () => {
    const doc = fakeDocument({ fullscreen: false });
    const store = new SlideshowStore();
    const pending = store.toggleFullscreen();
    expect(store.isFullscreen).toBe(false);
    await pending;
    expect(doc.documentElement.requestFullscreen).toHaveBeenCalledOnce();
    expect(store.isFullscreen).toBe(true);
  });

  it('leaves fullscreen when the page has it', async () => {
    const doc = fakeDocument({ fullscreen: true });
    const store = new SlideshowStore();
    store.isFullscreen = true;
    await store.toggleFullscreen();
    expect(doc.exitFullscreen).toHaveBeenCalledOnce();
    expect(store.isFullscreen).toBe(false);
  });

  it.each([
    ['entering', false],
    ['leaving', true],
  ])('warns and changes nothing when %s is refused', async (_label, fullscreen) => {
    const refusal = new TypeError('Permissions check failed');
    fakeDocument({ fullscreen, fail: refusal });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = new SlideshowStore();
    store.isFullscreen = fullscreen;
    await expect(store.toggleFullscreen()).resolves.toBeUndefined();
    expect(store.isFullscreen).toBe(fullscreen);
    expect(warn).toHaveBeenCalledWith('Fullscreen error:', refusal);
  });
});
