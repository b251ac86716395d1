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
    items: Array.from({ length: count }, (_, id) => ({
      id,
      name: `item-${id}.jpg`,
      relative_path: `item-${id}.jpg`,
      kind: 'image' as const,
      extension: 'jpg',
    })),
    warnings: [],
  };
}
