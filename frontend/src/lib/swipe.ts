// Reading one-finger strokes on the stage as steps: a mostly sideways stroke, long enough to be
// meant, steps; anything else (a tap, a wobble, a pinch, an upward flick) is left alone.

export type SwipeStep = 'next' | 'previous';

export interface Point {
  x: number;
  y: number;
}

// Shorter strokes are taps that wobbled (a browser's tap slop is about 15 px).
export const MIN_SWIPE_DISTANCE = 40;
// A stroke steeper than about 30 degrees from the horizontal is not meant sideways.
export const MAX_SWIPE_SLOPE = 0.58;

// The finger travels with the content: dragged to the left brings the next item in.
export function swipeStep(start: Point, end: Point): SwipeStep | null {
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  if (Math.abs(dx) < MIN_SWIPE_DISTANCE) return null;
  if (Math.abs(dy) > Math.abs(dx) * MAX_SWIPE_SLOPE) return null;
  return dx < 0 ? 'next' : 'previous';
}

// Follows the pointers of one gesture. Only a gesture made by a single pointer from start to end
// can step: a second finger turns it into a pinch, and a cancelled pointer ends it unread.
export class SwipeTracker {
  #pointerId: number | null = null;
  #start: Point = { x: 0, y: 0 };
  #spoiled = false;
  #down = new Set<number>();

  down(pointerId: number, point: Point): void {
    this.#down.add(pointerId);
    if (this.#down.size > 1) {
      this.#spoiled = true;
      return;
    }
    this.#pointerId = pointerId;
    this.#start = { ...point };
    this.#spoiled = false;
  }

  // The step the gesture asks for once its pointer lifts, or null.
  up(pointerId: number, point: Point): SwipeStep | null {
    const ended = this.#end(pointerId);
    return ended && !this.#spoiled ? swipeStep(this.#start, point) : null;
  }

  cancel(pointerId: number): void {
    if (this.#end(pointerId)) this.#spoiled = true;
  }

  // Whether `pointerId` was the gesture's own pointer; every lifted pointer is forgotten.
  #end(pointerId: number): boolean {
    this.#down.delete(pointerId);
    if (this.#pointerId !== pointerId) return false;
    this.#pointerId = null;
    return true;
  }
}
