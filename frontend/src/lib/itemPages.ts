// A bounded cache of a scan's items, read from the server a page at a time; the least recently
// used pages make room for new ones, so a million-item scan costs the page a few thousand items.
import type { MediaItem } from './types';

export const PAGE_SIZE = 200;
export const MAX_PAGES = 40;

export type PageReader = (offset: number, limit: number) => Promise<MediaItem[]>;

export interface ItemPagesOptions {
  pageSize?: number;
  maxPages?: number;
  // A page arrived: views that read items may now find more of them.
  onLoad?: () => void;
  onError?: (error: unknown) => void;
}

export class ItemPages {
  readonly total: number;
  readonly pageSize: number;
  readonly #maxPages: number;
  readonly #read: PageReader;
  readonly #onLoad: () => void;
  readonly #onError: (error: unknown) => void;
  // Map order is recency order: a read moves its page to the end, eviction takes the front.
  readonly #pages = new Map<number, MediaItem[]>();
  readonly #inFlight = new Map<number, Promise<void>>();

  constructor(total: number, read: PageReader, options: ItemPagesOptions = {}) {
    this.total = total;
    this.#read = read;
    this.pageSize = options.pageSize ?? PAGE_SIZE;
    this.#maxPages = Math.max(1, options.maxPages ?? MAX_PAGES);
    this.#onLoad = options.onLoad ?? (() => undefined);
    this.#onError = options.onError ?? (() => undefined);
  }

  get cachedPages(): number {
    return this.#pages.size;
  }

  // The leading items the server sent with the summary; a partly filled page is left out.
  seed(items: readonly MediaItem[]): void {
    for (let page = 0; page * this.pageSize < items.length; page++) {
      const chunk = items.slice(page * this.pageSize, (page + 1) * this.pageSize);
      if (chunk.length === this.#expectedLength(page)) this.#store(page, chunk);
    }
  }

  // The item when its page is here; never starts a request.
  peek(index: number): MediaItem | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.total) return undefined;
    const page = Math.floor(index / this.pageSize);
    const items = this.#pages.get(page);
    if (!items) return undefined;
    this.#pages.delete(page);
    this.#pages.set(page, items);
    return items[index - page * this.pageSize];
  }

  // Makes sure the pages holding items start .. end - 1 are here or on their way; resolves when
  // they have arrived (or failed, which `onError` reports).
  request(start: number, end: number): Promise<void> {
    const first = Math.max(0, start);
    const last = Math.min(this.total, end) - 1;
    if (last < first) return Promise.resolve();
    const waits: Promise<void>[] = [];
    for (let page = Math.floor(first / this.pageSize); page * this.pageSize <= last; page++) {
      if (this.#pages.has(page)) continue;
      waits.push(this.#inFlight.get(page) ?? this.#fetch(page));
    }
    return Promise.all(waits).then(() => undefined);
  }

  #expectedLength(page: number): number {
    return Math.min(this.pageSize, this.total - page * this.pageSize);
  }

  #fetch(page: number): Promise<void> {
    const pending = this.#read(page * this.pageSize, this.#expectedLength(page)).then(
      (items) => {
        this.#inFlight.delete(page);
        this.#store(page, items);
        this.#onLoad();
      },
      (error: unknown) => {
        // Forgotten, so a later request tries again.
        this.#inFlight.delete(page);
        this.#onError(error);
      },
    );
    this.#inFlight.set(page, pending);
    return pending;
  }

  #store(page: number, items: MediaItem[]): void {
    this.#pages.delete(page);
    this.#pages.set(page, items);
    while (this.#pages.size > this.#maxPages) {
      const oldest = this.#pages.keys().next().value as number;
      this.#pages.delete(oldest);
    }
  }
}
