import { describe, expect, it } from 'vitest';
import { UnvisitedIndex } from '../../../frontend/src/lib/unvisitedIndex';
import { seededRandom } from './fakes';

// The plain answer the index must agree with: remaining indices in ascending order.
function remainingList(size: number, visited: Set<number>): number[] {
  return Array.from({ length: size }, (_, i) => i).filter((i) => !visited.has(i));
}

describe('the unvisited index', () => {
  it.each([1, 2, 3, 7, 8, 9, 31, 32, 33, 65, 100])('agrees with a plain list while %s items are visited one by one', (size) => {
    const random = seededRandom(size);
    const visited = new Set<number>();
    const index = new UnvisitedIndex(size);
    while (visited.size < size) {
      const expected = remainingList(size, visited);
      expect(index.remaining).toBe(expected.length);
      expect(expected.map((_, k) => index.kth(k))).toEqual(expected);
      const pick = expected[Math.floor(random() * expected.length)];
      index.markVisited(pick);
      visited.add(pick);
      expect(index.isVisited(pick)).toBe(true);
    }
    expect(index.remaining).toBe(0);
  });

  it('starts from a given visited set and ignores repeats and indices out of range', () => {
    const index = new UnvisitedIndex(5, [1, 3, 3, -1, 9]);
    expect(index.remaining).toBe(3);
    expect([0, 1, 2].map((k) => index.kth(k))).toEqual([0, 2, 4]);
  });
});
