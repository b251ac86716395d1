// The slide timer: a 50 ms tick that uses wall-clock time to move a playing picture's (or a
// failed video's) progress on and steps the show when the interval is used up.
import type { MediaKind } from './types';

export const SLIDE_TICK_MS = 50;

export interface SlideTarget {
  isPlaying: boolean;
  currentItem: { kind: MediaKind } | null;
  intervalSeconds: number;
  progress: number;
  next(): void;
}

export interface TickClock {
  now(): number;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

// Which item on screen the clock counts for.
export type ClockedItem = (item: SlideTarget['currentItem']) => boolean;

const isPicture: ClockedItem = (item) => item?.kind === 'image';

const wallClock: TickClock = {
  now: () => Date.now(),
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

// One tick: a late tick adds its whole delay, but the excess beyond 100 is dropped, so a tick
// never makes more than one step. By default only a playing picture is stepped: a video's
// progress follows its own time and reaches 100 at its end (or when scrubbed there while
// paused), and a playing video advances on its end.
export function applySlideTick(
  target: SlideTarget,
  elapsedMs: number,
  clocked: ClockedItem = isPicture,
): void {
  if (!target.isPlaying || !clocked(target.currentItem)) return;
  const share = (elapsedMs / (target.intervalSeconds * 1000)) * 100;
  target.progress = Math.min(100, target.progress + share);
  if (target.progress >= 100) {
    target.progress = 0;
    target.next();
  }
}

// Starts the repeating tick and returns its stop function. The last tick time moves on at
// every tick, paused or not, so resuming goes on from where it was without a jump.
export function startSlideTimer(
  target: SlideTarget,
  clock: TickClock = wallClock,
  clocked: ClockedItem = isPicture,
): () => void {
  let lastTick = clock.now();
  const handle = clock.setInterval(() => {
    const now = clock.now();
    const elapsed = Math.max(0, now - lastTick);
    lastTick = now;
    applySlideTick(target, elapsed, clocked);
  }, SLIDE_TICK_MS);
  return () => clock.clearInterval(handle);
}

// A video that failed never ends, so an unattended show would wait on it for good. It is timed
// like a picture instead, from the failure on and for as long as it stays on screen.
export function startFailedVideoTimer(
  target: SlideTarget,
  failed: NonNullable<SlideTarget['currentItem']>,
  clock: TickClock = wallClock,
): () => void {
  target.progress = 0;
  return startSlideTimer(target, clock, (item) => item === failed);
}
