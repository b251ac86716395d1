// The shuffle's record of the items in the order shown: item indices packed four bytes each,
// growing by doubling, so a long session holds no per-step objects.

export class ShuffleHistory {
  #entries: Int32Array;
  #length = 0;

  constructor(entries: Iterable<number> = []) {
    this.#entries = new Int32Array(16);
    for (const entry of entries) this.push(entry);
  }

  get length(): number {
    return this.#length;
  }

  at(position: number): number {
    if (position < 0 || position >= this.#length) throw new RangeError(`no entry ${position}`);
    return this.#entries[position];
  }

  push(index: number): void {
    if (this.#length === this.#entries.length) {
      const grown = new Int32Array(this.#entries.length * 2);
      grown.set(this.#entries);
      this.#entries = grown;
    }
    this.#entries[this.#length++] = index;
  }

  // Drops every entry from `length` on.
  truncate(length: number): void {
    this.#length = Math.max(0, Math.min(this.#length, length));
  }

  toArray(): number[] {
    return Array.from(this.#entries.subarray(0, this.#length));
  }
}
