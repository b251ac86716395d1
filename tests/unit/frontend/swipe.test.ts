import { describe, expect, it } from 'vitest';
import {
  MIN_SWIPE_DISTANCE,
  SwipeTracker,
  swipeStep,
  type Point,
} from '../../../frontend/src/lib/swipe';

const at = (x: number, y: number): Point => ({ x, y });

describe('a stroke read as a step', () => {
  it.each([
    ['a long stroke to the left steps on', at(300, 400), at(100, 410), 'next'],
    ['a long stroke to the right steps back', at(100, 400), at(300, 390), 'previous'],
    ['exactly the shortest stroke counts', at(200, 0), at(200 - MIN_SWIPE_DISTANCE, 0), 'next'],
    ['one pixel shorter is a wobbly tap', at(200, 0), at(201 - MIN_SWIPE_DISTANCE, 0), null],
    ['a tap in place', at(50, 50), at(50, 50), null],
    ['a stroke at 25 degrees still counts', at(0, 0), at(100, 46), 'previous'],
    ['a stroke at 35 degrees does not', at(0, 0), at(100, 70), null],
    ['a vertical stroke', at(100, 500), at(110, 100), null],
    ['a pointer that reports no position', at(0, 0), at(Number.NaN, 0), null],
  ] as const)('%s', (_label, start, end, expected) => {
    expect(swipeStep(start, end)).toBe(expected);
  });
});

describe('following the pointers of a gesture', () => {
  it('one finger down and up far to the side steps once', () => {
    const tracker = new SwipeTracker();
    tracker.down(1, at(300, 200));
    expect(tracker.up(1, at(120, 200))).toBe('next');
    // A stray lift afterwards belongs to no gesture.
    expect(tracker.up(1, at(0, 200))).toBeNull();
  });

  it('a second finger turns the gesture into a pinch, whichever lifts first', () => {
    for (const firstUp of [1, 2]) {
      const tracker = new SwipeTracker();
      tracker.down(1, at(300, 200));
      tracker.down(2, at(320, 260));
      expect(tracker.up(firstUp, at(50, 200))).toBeNull();
      expect(tracker.up(3 - firstUp, at(50, 260))).toBeNull();
      // Once both have lifted, a new one-finger stroke steps again.
      tracker.down(7, at(50, 200));
      expect(tracker.up(7, at(250, 200))).toBe('previous');
    }
  });

  it('a cancelled pointer ends its gesture unread', () => {
    const tracker = new SwipeTracker();
    tracker.down(4, at(300, 200));
    tracker.cancel(4);
    expect(tracker.up(4, at(50, 200))).toBeNull();
    tracker.down(5, at(300, 200));
    expect(tracker.up(5, at(50, 200))).toBe('next');
  });

  it('a lift from a pointer that went down elsewhere is ignored', () => {
    const tracker = new SwipeTracker();
    expect(tracker.up(9, at(0, 0))).toBeNull();
    tracker.down(1, at(300, 200));
    expect(tracker.up(9, at(0, 200))).toBeNull();
    expect(tracker.up(1, at(100, 200))).toBe('next');
  });
});
