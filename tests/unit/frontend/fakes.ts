import { vi } from 'vitest';

// An in-memory localStorage; `failing` makes every access throw like a disabled storage.
export class MemoryStorage {
  readonly values = new Map<string, string>();
  failing = false;

  getItem(key: string): string | null {
    if (this.failing) throw new Error('storage disabled');
    return this.values.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.failing) throw new Error('quota exceeded');
    this.values.set(key, value);
  }

  removeItem(key: string): void {
    this.values.delete(key);
  }

  clear(): void {
    this.values.clear();
  }
}

export function installStorage(): MemoryStorage {
  const storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  return storage;
}

// A small seeded generator, so that a failing shuffle run can be replayed from its seed.
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function scanOf(count: number, scanId = 'scan-1') {
  return {
    scan_id: scanId,
    root_path: '/pictures',
    total: count,
    items: Array.from({ length: count }, (_, id) => itemOf(id)),
    warnings: [],
  };
}

export function itemOf(id: number) {
  return {
    id,
    name: `item-${id}.jpg`,
    relative_path: `item-${id}.jpg`,
    kind: 'image' as const,
    extension: 'jpg',
  };
}

// A large stored scan as the paged reading answers it: its count and first page, and a reader
// of any other range that can be held back, failed, or counted.
export function pagedScan(total: number, scanId = 'big', firstPage = 200) {
  const reads: Array<[string, number, number]> = [];
  let failure: unknown = null;
  const reader = async (id: string, offset: number, limit: number) => {
    reads.push([id, offset, limit]);
    if (failure !== null) throw failure;
    const end = Math.min(total, offset + limit);
    return Array.from({ length: Math.max(0, end - offset) }, (_, i) => itemOf(offset + i));
  };
  const summary = {
    scan_id: scanId,
    root_path: '/big',
    total,
    warnings: [],
    items: Array.from({ length: Math.min(total, firstPage) }, (_, id) => itemOf(id)),
  };
  return { summary, reader, reads, failWith: (error: unknown) => (failure = error) };
}
