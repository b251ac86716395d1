import { describe, expect, it } from 'vitest';
import {
  HUD_HIDE_DELAY_MS,
  HudHider,
  isHudShown,
  type HideConditions,
  type OneShotTimers,
} from '../../../frontend/src/lib/hudHider';

const quiet: HideConditions = {
  isPlaying: true,
  isHoveringHud: false,
  showDirectoryModal: false,
  showThumbnails: false,
  showIntervalMenu: false,
};

// Pending one-shot timers that a test fires by hand.
function manualTimers(): OneShotTimers & { fire(): void; pending: number; lastDelay: number } {
  const timers = new Map<number, () => void>();
  let nextId = 1;
  let lastDelay = 0;
  return {
    setTimeout(callback, ms) {
      lastDelay = ms;
      timers.set(nextId, callback);
      return nextId++;
    },
    clearTimeout(handle) {
      timers.delete(handle as number);
    },
    fire() {
      const callbacks = [...timers.values()];
      timers.clear();
      for (const callback of callbacks) callback();
    },
    get pending() {
      return timers.size;
    },
    get lastDelay() {
      return lastDelay;
    },
  };
}

function setup(initial: Partial<HideConditions> = {}) {
  const conditions = { ...quiet, ...initial };
  const timers = manualTimers();
  const view = { visible: false };
  const hider = new HudHider(() => conditions, (visible) => (view.visible = visible), timers);
  return { conditions, timers, view, hider };
}

describe('the hide timer', () => {
  it('shows the bar at once and hides it after the quiet spell while playing', () => {
    const { timers, view, hider } = setup();
    hider.showAndArm();
    expect(view.visible).toBe(true);
    expect(timers.lastDelay).toBe(HUD_HIDE_DELAY_MS);
    timers.fire();
    expect(view.visible).toBe(false);
  });

  it.each([
    ['paused', { isPlaying: false }],
    ['the pointer is on the bar', { isHoveringHud: true }],
    ['the directory dialog is open', { showDirectoryModal: true }],
    ['the drawer is shown', { showThumbnails: true }],
    ['the interval popover is open', { showIntervalMenu: true }],
  ])('arms nothing while %s', (_label, change) => {
    const { timers, view, hider } = setup(change);
    hider.showAndArm();
    expect(view.visible).toBe(true);
    expect(timers.pending).toBe(0);
  });

  it('checks the conditions again when it fires', () => {
    const { conditions, timers, view, hider } = setup();
    hider.showAndArm();
    conditions.isHoveringHud = true;
    timers.fire();
    expect(view.visible).toBe(true);
  });

  it('restarts the count on every activity, keeping one timer', () => {
    const { timers, hider } = setup();
    hider.showAndArm();
    hider.showAndArm();
    expect(timers.pending).toBe(1);
    hider.cancel();
    expect(timers.pending).toBe(0);
  });
});

describe('whether the bar counts as shown', () => {
  it.each([
    [true, true, false, true],
    [false, true, false, false],
    [false, false, false, true],
    [false, true, true, true],
  ])('visible %s, playing %s, drawer %s: %s', (isHudVisible, isPlaying, showThumbnails, shown) => {
    expect(isHudShown({ isHudVisible, isPlaying, showThumbnails })).toBe(shown);
  });
});
