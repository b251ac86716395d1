// The bounded page cache: which pages it asks for, what it keeps, and what it forgets.
import { describe, expect, it, vi } from 'vitest';
import { ItemPages } from '../../../frontend/src/lib/itemPages';
import type { MediaItem } from '../../../frontend/src/lib/types';
import { scanOf } from './fakes';

const TOTAL = 1050;

function itemsOf(offset: number, limit: number): MediaItem[] {
  return scanOf(offset + limit).items.slice(offset);
}

function cacheWith(options: { maxPages?: number; total?: number } = {}) {
  const reads: Array<[number, number]> = [];
  const read = vi.fn(async (offset: number, limit: number) => {
    reads.push([offset, limit]);
    return itemsOf(offset, limit);
  });
  const onLoad = vi.fn();
  const onError = vi.fn();
  const pages = new ItemPages(options.total ?? TOTAL, read, {
    pageSize: 100,
    maxPages: options.maxPages ?? 4,
    onLoad,
    onError,
  });
  return { pages, reads, read, onLoad, onError };
}

describe('the item page cache', () => {
  it.each([
    ['one item', 250, 251, [[200, 100]]],
    ['a range across two pages', 190, 215, [[100, 100], [200, 100]]],
    ['the short last page', 1049, 1050, [[1000, 50]]],
    ['a range running past the end', 1040, 5000, [[1000, 50]]],
    ['a range before the start', -20, 10, [[0, 100]]],
    ['an empty range', 300, 300, []],
    ['a range wholly past the end', 2000, 2100, []],
  ])('asks for the pages of %s', async (_label, start, end, expected) => {
    const { pages, reads } = cacheWith();
    await pages.request(start, end);
    expect(reads).toEqual(expected);
  });

  it('finds an item once its page has arrived, and reports the arrival', async () => {
    const { pages, onLoad } = cacheWith();
    expect(pages.peek(345)).toBeUndefined();
    await pages.request(345, 346);
    expect(pages.peek(345)?.name).toBe('item-345.jpg');
    expect(pages.peek(399)?.id).toBe(399);
    expect(onLoad).toHaveBeenCalledTimes(1);
  });

  it.each([[-1], [TOTAL], [1.5], [Number.NaN]])('has nothing at %s', async (index) => {
    const { pages } = cacheWith();
    pages.seed(itemsOf(0, 100));
    expect(pages.peek(index)).toBeUndefined();
  });

  it('asks once for a page already on its way', async () => {
    const { pages, read } = cacheWith();
    const first = pages.request(0, 10);
    const second = pages.request(50, 60);
    await Promise.all([first, second]);
    expect(read).toHaveBeenCalledTimes(1);
  });

  it('takes whole pages from the summary and leaves a part page to be read', async () => {
    const { pages, reads } = cacheWith();
    pages.seed(itemsOf(0, 150));
    expect(pages.peek(99)?.id).toBe(99);
    expect(pages.peek(120)).toBeUndefined();
    await pages.request(0, 200);
    expect(reads).toEqual([[100, 100]]);
  });

  it('takes a summary that holds the whole short scan', () => {
    const { pages } = cacheWith({ total: 30 });
    pages.seed(itemsOf(0, 30));
    expect(pages.peek(29)?.id).toBe(29);
  });

  it('keeps at most its page count, forgetting the least recently read', async () => {
    const { pages, reads } = cacheWith({ maxPages: 3 });
    await pages.request(0, 300); // pages 0, 1, 2
    pages.peek(5); // page 0 is now the most recent
    await pages.request(300, 301); // page 3 pushes out page 1
    expect(pages.cachedPages).toBe(3);
    expect(pages.peek(5)).toBeDefined();
    expect(pages.peek(150)).toBeUndefined();
    expect(pages.peek(250)).toBeDefined();
    reads.length = 0;
    await pages.request(100, 101);
    expect(reads).toEqual([[100, 100]]);
  });

  it('reports a failed read and asks again next time', async () => {
    const { pages, read, onError, onLoad } = cacheWith();
    const failure = new Error('offline');
    read.mockRejectedValueOnce(failure);
    await pages.request(0, 1);
    expect(onError).toHaveBeenCalledWith(failure);
    expect(onLoad).not.toHaveBeenCalled();
    expect(pages.peek(0)).toBeUndefined();
    await pages.request(0, 1);
    expect(pages.peek(0)?.id).toBe(0);
  });
});
