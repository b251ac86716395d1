// The store over a scan it holds only in part: jumps into pages not yet read, stale answers,
// a dropped session, and a shuffle over many items.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ScanSessionGoneError } from '../../../frontend/src/lib/api';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, pagedScan, seededRandom } from './fakes';

beforeEach(() => {
  installStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function storeOver(
  total: number,
  options: { shuffle?: boolean; maxPages?: number; pageSize?: number } = {},
) {
  const scan = pagedScan(total, 'big', options.pageSize ?? 200);
  const store = new SlideshowStore({
    readItems: scan.reader,
    random: seededRandom(total),
    pageSize: options.pageSize ?? 200,
    maxPages: options.maxPages ?? 8,
  });
  store.shuffle = options.shuffle ?? false;
  store.loadScan(scan.summary);
  return { store, scan };
}

async function settle(store: SlideshowStore): Promise<void> {
  await store.loadItems(store.currentIndex, store.currentIndex + 1);
}

describe('a jump into a page not yet read', () => {
  it.each([
    ['a drawer click', (store: SlideshowStore) => store.goTo(123_456), 123_456],
    ['a step back from the first item', (store: SlideshowStore) => store.previous(), 999_999],
    ['a shuffle draw', (store: SlideshowStore) => {
      store.toggleShuffle();
      store.next();
    }, null],
  ])('by %s shows nothing until the right item arrives', async (_label, jump, expected) => {
    const { store, scan } = storeOver(1_000_000);
    expect(store.currentItem?.id).toBe(0);
    jump(store);
    const index = store.currentIndex;
    if (expected !== null) expect(index).toBe(expected);
    expect(store.total).toBe(1_000_000);
    expect(store.currentItem).toBeNull();
    expect(store.currentMediaUrl).toBeNull();
    await settle(store);
    expect(store.currentItem?.id).toBe(index);
    expect(store.currentItem?.name).toBe(`item-${index}.jpg`);
    expect(store.currentMediaUrl).toBe(`/api/media/big/${index}`);
    const page = Math.floor(index / 200) * 200;
    expect(scan.reads).toContainEqual(['big', page, Math.min(200, 1_000_000 - page)]);
  });

  it('reads the short last page with the right bounds', async () => {
    const { store, scan } = storeOver(1_050);
    store.previous();
    await settle(store);
    expect(store.currentItem?.id).toBe(1_049);
    expect(scan.reads).toEqual([['big', 1_000, 50]]);
  });

  it('steps within the first page without asking the server', () => {
    const { store, scan } = storeOver(10_000);
    for (let step = 0; step < 199; step++) store.next();
    expect(store.currentItem?.id).toBe(199);
    expect(scan.reads).toEqual([]);
  });

  it('reads any item a view asks for, once per page', async () => {
    const { store, scan } = storeOver(10_000);
    for (let index = 5_000; index < 5_030; index++) expect(store.itemAt(index)).toBeNull();
    await store.loadItems(5_000, 5_030);
    expect(store.itemAt(5_029)?.id).toBe(5_029);
    expect(scan.reads).toEqual([['big', 5_000, 200]]);
  });
});

describe('answers for a scan no longer loaded', () => {
  it('a late page of the previous scan does not show in the new one', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const old = pagedScan(10_000, 'old');
    const slow = new SlideshowStore({
      readItems: async (...args) => {
        await held;
        return old.reader(...args);
      },
    });
    slow.loadScan(old.summary);
    slow.goTo(9_000);
    expect(slow.currentItem).toBeNull();
    const next = pagedScan(50, 'new');
    slow.loadScan(next.summary);
    release();
    await held;
    await Promise.resolve();
    expect(slow.scanId).toBe('new');
    expect(slow.total).toBe(50);
    expect(slow.itemAt(9_000)).toBeNull();
    expect(slow.currentItem?.id).toBe(0);
  });

  it('a dropped session is noted, and a new scan clears the note', async () => {
    const { store, scan } = storeOver(10_000);
    scan.failWith(new ScanSessionGoneError('Scan session not found or expired'));
    store.goTo(7_000);
    await settle(store);
    expect(store.sessionLost).toBe(true);
    expect(store.currentItem).toBeNull();
    store.loadScan(pagedScan(3, 'fresh').summary);
    expect(store.sessionLost).toBe(false);
  });

  it('another failure is not taken for a dropped session, and the page is asked for again', async () => {
    const { store, scan } = storeOver(10_000);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    scan.failWith(new TypeError('Failed to fetch'));
    store.goTo(7_000);
    await settle(store);
    expect(store.sessionLost).toBe(false);
    expect(warn).toHaveBeenCalled();
    scan.failWith(null);
    await settle(store);
    expect(store.currentItem?.id).toBe(7_000);
  });
});

describe('smart shuffle over a large scan', () => {
  it('shows each of 10,000 items once per cycle, each with its own name', async () => {
    const count = 10_000;
    // Small pages and few of them, so nearly every draw lands on a page that is not here.
    const { store } = storeOver(count, { shuffle: true, maxPages: 4, pageSize: 25 });
    const seen = new Uint8Array(count);
    seen[0] = 1;
    for (let step = 1; step < count; step++) {
      store.next();
      const index = store.currentIndex;
      if (seen[index] === 1) expect.fail(`item ${index} again at step ${step}`);
      seen[index] = 1;
      await settle(store);
      if (store.currentItem?.name !== `item-${index}.jpg`) {
        expect.fail(`step ${step} shows ${store.currentItem?.name} at ${index}`);
      }
    }
    expect(seen.every((flag) => flag === 1)).toBe(true);
    expect(store.visitedSet.visitedCount).toBe(count);
    // The next cycle begins with a new item, never the one on screen.
    const last = store.currentIndex;
    store.next();
    expect(store.currentIndex).not.toBe(last);
    expect(store.visitedSet.visitedCount).toBe(2);
  }, 60_000);

  it('walks back through a long history and forward again over the same items', async () => {
    const { store } = storeOver(100_000, { shuffle: true });
    for (let step = 0; step < 50; step++) store.next();
    const shown = store.history.toArray();
    for (let step = 0; step < 50; step++) store.previous();
    expect(store.currentIndex).toBe(0);
    for (let step = 0; step < 50; step++) store.next();
    expect(store.history.toArray()).toEqual(shown);
    await settle(store);
    expect(store.currentItem?.id).toBe(shown[50]);
  });
});
