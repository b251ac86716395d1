// The shuffle's pool of items not yet shown in a cycle, as a Fenwick tree: the k-th remaining
// index in ascending order is found in O(log n), so a draw never walks the whole list.

export class UnvisitedIndex {
  readonly size: number;
  readonly #tree: Int32Array;
  readonly #visited: Uint8Array;
  #remaining: number;

  constructor(size: number, visited: Iterable<number> = []) {
    this.size = size;
    this.#tree = new Int32Array(size + 1);
    this.#visited = new Uint8Array(size);
    // Linear build: every slot starts as one remaining item.
    for (let i = 1; i <= size; i++) {
      this.#tree[i] += 1;
      const parent = i + (i & -i);
      if (parent <= size) this.#tree[parent] += this.#tree[i];
    }
    this.#remaining = size;
    for (const index of visited) this.markVisited(index);
  }

  get remaining(): number {
    return this.#remaining;
  }

  isVisited(index: number): boolean {
    return this.#visited[index] === 1;
  }

  markVisited(index: number): void {
    if (index < 0 || index >= this.size || this.#visited[index] === 1) return;
    this.#visited[index] = 1;
    this.#remaining -= 1;
    for (let i = index + 1; i <= this.size; i += i & -i) this.#tree[i] -= 1;
  }

  // The k-th (from 0) remaining index in ascending order; k must be below `remaining`.
  kth(k: number): number {
    let position = 0;
    let left = k + 1;
    for (let step = 1 << Math.floor(Math.log2(Math.max(1, this.size))); step > 0; step >>= 1) {
      const next = position + step;
      if (next <= this.size && this.#tree[next] < left) {
        position = next;
        left -= this.#tree[next];
      }
    }
    return position;
  }
}
