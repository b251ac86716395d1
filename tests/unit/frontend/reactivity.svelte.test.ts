import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, pagedScan, scanOf } from './fakes';

beforeEach(() => {
  installStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

// Counts how often an effect reading `read` runs after its first run.
function reruns(read: () => unknown): { count: () => number; stop: () => void } {
  let runs = 0;
  const stop = $effect.root(() => {
    $effect(() => {
      read();
      runs++;
    });
  });
  flushSync();
  return { count: () => runs - 1, stop };
}

// The media viewer restarts the item on screen whenever these change, so a step that lands on
// the same item must not notify anyone.
describe('a step that changes nothing notifies nobody', () => {
  it.each([
    ['sequential', false],
    ['shuffle', true],
  ])('one item, %s', (_label, shuffle) => {
    const store = new SlideshowStore();
    store.shuffle = shuffle;
    store.loadScan(scanOf(1));
    const watch = reruns(() => [store.currentIndex, store.currentItem, store.currentMediaUrl]);
    store.next();
    store.previous();
    flushSync();
    expect(watch.count()).toBe(0);
    watch.stop();
  });

  it('a jump to the item on screen', () => {
    const store = new SlideshowStore();
    store.loadScan(scanOf(3));
    const watch = reruns(() => store.currentMediaUrl);
    store.goTo(0);
    flushSync();
    expect(watch.count()).toBe(0);
    watch.stop();
  });

  it('while a real step notifies once', () => {
    const store = new SlideshowStore();
    store.loadScan(scanOf(3));
    const watch = reruns(() => store.currentMediaUrl);
    store.next();
    flushSync();
    expect(watch.count()).toBe(1);
    watch.stop();
  });

  it('an ignored jump leaves the shuffle state untouched', () => {
    const store = new SlideshowStore();
    store.shuffle = true;
    store.loadScan(scanOf(3));
    const watch = reruns(() => [store.history, store.visitedSet, store.progress]);
    store.goTo(7);
    flushSync();
    expect(watch.count()).toBe(0);
    watch.stop();
  });
});

describe('pages arriving from the server', () => {
  it('notify the stage once when they hold the item on screen, and not at all otherwise', async () => {
    const scan = pagedScan(10_000);
    const store = new SlideshowStore({ readItems: scan.reader });
    store.loadScan(scan.summary);
    store.goTo(4_321);
    const watch = reruns(() => [store.currentItem, store.currentMediaUrl]);
    await store.loadItems(4_321, 4_322);
    flushSync();
    expect(watch.count()).toBe(1);
    expect(store.currentItem?.id).toBe(4_321);

    await store.loadItems(9_000, 9_100);
    flushSync();
    expect(watch.count()).toBe(1);
    watch.stop();
  });
});
