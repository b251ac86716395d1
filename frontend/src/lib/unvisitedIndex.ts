// The shuffle's record of the items shown in a cycle: one bit per item, and a Fenwick tree over
// the items not yet shown, so the k-th remaining index in ascending order is found in O(log n)
// and a draw never walks the whole list. The tree is built on the first draw, so a scan that is
// never shuffled costs only the bits.

export class UnvisitedIndex {
  readonly size: number;
  readonly #visited: Uint32Array;
  #tree: Int32Array | null = null;
  #visitedCount = 0;

  constructor(size: number, visited: Iterable<number> = []) {
    this.size = size;
    this.#visited = new Uint32Array(Math.ceil(size / 32));
    for (const index of visited) this.markVisited(index);
  }

  get remaining(): number {
    return this.size - this.#visitedCount;
  }

  get visitedCount(): number {
    return this.#visitedCount;
  }

  isVisited(index: number): boolean {
    return (this.#visited[index >>> 5] & (1 << (index & 31))) !== 0;
  }

  has(index: number): boolean {
    return Number.isInteger(index) && index >= 0 && index < this.size && this.isVisited(index);
  }

  markVisited(index: number): void {
    if (!Number.isInteger(index) || index < 0 || index >= this.size || this.isVisited(index)) {
      return;
    }
    this.#visited[index >>> 5] |= 1 << (index & 31);
    this.#visitedCount += 1;
    const tree = this.#tree;
    if (tree) for (let i = index + 1; i <= this.size; i += i & -i) tree[i] -= 1;
  }

  // The k-th (from 0) remaining index in ascending order; k must be below `remaining`.
  kth(k: number): number {
    const tree = this.#tree ?? this.#buildTree();
    let position = 0;
    let left = k + 1;
    for (let step = 1 << Math.floor(Math.log2(Math.max(1, this.size))); step > 0; step >>= 1) {
      const next = position + step;
      if (next <= this.size && tree[next] < left) {
        position = next;
        left -= tree[next];
      }
    }
    return position;
  }

  // The visited indices in ascending order.
  *[Symbol.iterator](): IterableIterator<number> {
    for (let index = 0; index < this.size; index++) if (this.isVisited(index)) yield index;
  }

  // Linear build: each slot counts its item when it is still unvisited.
  #buildTree(): Int32Array {
    const tree = new Int32Array(this.size + 1);
    for (let i = 1; i <= this.size; i++) {
      if (!this.isVisited(i - 1)) tree[i] += 1;
      const parent = i + (i & -i);
      if (parent <= this.size) tree[parent] += tree[i];
    }
    this.#tree = tree;
    return tree;
  }
}
