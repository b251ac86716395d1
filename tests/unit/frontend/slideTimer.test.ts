import { describe, expect, it } from 'vitest';
import {
  SLIDE_TICK_MS,
  applySlideTick,
  startFailedVideoTimer,
  startSlideTimer,
  type SlideTarget,
  type TickClock,
} from '../../../frontend/src/lib/slideTimer';

function target(overrides: Partial<SlideTarget> = {}): SlideTarget & { steps: number } {
  const state = {
    isPlaying: true,
    currentItem: { kind: 'image' as const },
    intervalSeconds: 5,
    progress: 0,
    steps: 0,
    next() {
      state.steps += 1;
      state.progress = 0;
    },
    ...overrides,
  };
  return state;
}

// A hand-driven clock: `advance` moves wall-clock time and fires the tick once.
function manualClock(): TickClock & { advance(ms: number): void; running: boolean } {
  let now = 1_000;
  let callback: (() => void) | null = null;
  return {
    now: () => now,
    setInterval(fn, ms) {
      expect(ms).toBe(SLIDE_TICK_MS);
      callback = fn;
      return 1;
    },
    clearInterval() {
      callback = null;
    },
    advance(ms) {
      now += ms;
      callback?.();
    },
    get running() {
      return callback !== null;
    },
  };
}

describe('one slide tick', () => {
  it.each([
    ['a playing picture moves on by its share of the interval', {}, 50, 1, 0],
    ['a paused picture stays', { isPlaying: false }, 50, 0, 0],
    ['a video is left to its own end', { currentItem: { kind: 'video' as const } }, 50, 0, 0],
    ['nothing on screen counts nothing', { currentItem: null }, 50, 0, 0],
    ['a fractional interval counts in fractions', { intervalSeconds: 2.5 }, 50, 2, 0],
  ])('%s', (_label, overrides, elapsed, progress, steps) => {
    const state = target(overrides);
    applySlideTick(state, elapsed);
    expect(state.progress).toBeCloseTo(progress);
    expect(state.steps).toBe(steps);
  });

  it('steps once when the interval is used up and starts the next picture at 0', () => {
    const state = target({ progress: 99.5 });
    applySlideTick(state, 50);
    expect(state.steps).toBe(1);
    expect(state.progress).toBe(0);
  });

  it.each([
    ['a video at its end, playing', { currentItem: { kind: 'video' as const }, progress: 100 }],
    ['a video scrubbed to its end while paused', { currentItem: { kind: 'video' as const }, progress: 100, isPlaying: false }],
  ])('never steps %s: videos advance on their end alone', (_label, overrides) => {
    const state = target(overrides);
    applySlideTick(state, 50);
    expect(state.steps).toBe(0);
    expect(state.progress).toBe(100);
  });

  it('makes at most one step for a very late tick and drops the excess', () => {
    const state = target({ intervalSeconds: 1 });
    applySlideTick(state, 60_000);
    expect(state.steps).toBe(1);
    expect(state.progress).toBe(0);
  });
});

describe('the slide timer', () => {
  it('measures wall-clock time, so late ticks do not slow the show', () => {
    const clock = manualClock();
    const state = target({ intervalSeconds: 1 });
    startSlideTimer(state, clock);
    clock.advance(400);
    clock.advance(400);
    expect(state.progress).toBeCloseTo(80);
    clock.advance(250);
    expect(state.steps).toBe(1);
  });

  it('a one-second picture gives way after twenty regular ticks', () => {
    const clock = manualClock();
    const state = target({ intervalSeconds: 1 });
    startSlideTimer(state, clock);
    for (let tick = 1; tick < 20; tick++) clock.advance(SLIDE_TICK_MS);
    expect(state.steps).toBe(0);
    clock.advance(SLIDE_TICK_MS);
    expect(state.steps).toBe(1);
  });

  it('resumes from the fraction reached after a long pause, without a jump', () => {
    const clock = manualClock();
    const state = target({ intervalSeconds: 5 });
    startSlideTimer(state, clock);
    for (let tick = 0; tick < 40; tick++) clock.advance(SLIDE_TICK_MS);
    expect(state.progress).toBeCloseTo(40);
    state.isPlaying = false;
    for (let tick = 0; tick < 1200; tick++) clock.advance(SLIDE_TICK_MS);
    state.isPlaying = true;
    clock.advance(SLIDE_TICK_MS);
    expect(state.progress).toBeCloseTo(41);
    expect(state.steps).toBe(0);
  });

  it('counts nothing for a clock that went backwards', () => {
    const clock = manualClock();
    const state = target();
    startSlideTimer(state, clock);
    clock.advance(-5_000);
    expect(state.progress).toBe(0);
  });

  it('stops ticking when stopped', () => {
    const clock = manualClock();
    const stop = startSlideTimer(target(), clock);
    expect(clock.running).toBe(true);
    stop();
    expect(clock.running).toBe(false);
  });
});

describe('the timer of a failed video', () => {
  const video = { kind: 'video' as const };

  it('gives it a full interval from the failure on, then steps once', () => {
    const clock = manualClock();
    const state = target({ currentItem: video, intervalSeconds: 1, progress: 60 });
    startFailedVideoTimer(state, video, clock);
    expect(state.progress).toBe(0);
    for (let tick = 1; tick < 20; tick++) clock.advance(SLIDE_TICK_MS);
    expect(state.steps).toBe(0);
    clock.advance(SLIDE_TICK_MS);
    expect(state.steps).toBe(1);
  });

  it('holds while the show is paused', () => {
    const clock = manualClock();
    const state = target({ currentItem: video, intervalSeconds: 1, isPlaying: false });
    startFailedVideoTimer(state, video, clock);
    clock.advance(5_000);
    expect(state.steps).toBe(0);
    expect(state.progress).toBe(0);
  });

  it.each([
    ['a picture', { kind: 'image' as const }],
    ['another video', { kind: 'video' as const }],
    ['nothing', null],
  ])('counts nothing once %s is on screen instead', (_label, shown) => {
    const clock = manualClock();
    const state = target({ currentItem: video, intervalSeconds: 1 });
    startFailedVideoTimer(state, video, clock);
    state.currentItem = shown;
    clock.advance(2_000);
    expect(state.steps).toBe(0);
    expect(state.progress).toBe(0);
  });
});
