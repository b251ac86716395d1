// The control bar's hide timer: every sign of activity shows the bar and, while the show
// plays untouched, arms a one-shot timer that hides it after a quiet spell.

export const HUD_HIDE_DELAY_MS = 3500;

export interface HideConditions {
  isPlaying: boolean;
  isHoveringHud: boolean;
  showDirectoryModal: boolean;
  showThumbnails: boolean;
  showIntervalMenu: boolean;
}

export function mayHideHud(state: HideConditions): boolean {
  return (
    state.isPlaying &&
    !state.isHoveringHud &&
    !state.showDirectoryModal &&
    !state.showThumbnails &&
    !state.showIntervalMenu
  );
}

// The bar counts as shown while paused and while the drawer is open, whatever the timer did.
export function isHudShown(state: {
  isHudVisible: boolean;
  isPlaying: boolean;
  showThumbnails: boolean;
}): boolean {
  return state.isHudVisible || !state.isPlaying || state.showThumbnails;
}

export interface OneShotTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const browserTimers: OneShotTimers = {
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class HudHider {
  #pending: unknown = null;

  constructor(
    private readonly conditions: () => HideConditions,
    private readonly setVisible: (visible: boolean) => void,
    private readonly timers: OneShotTimers = browserTimers,
  ) {}

  showAndArm(): void {
    this.setVisible(true);
    this.cancel();
    if (!mayHideHud(this.conditions())) return;
    this.#pending = this.timers.setTimeout(() => {
      this.#pending = null;
      // Something may have changed without a new run (the pointer resting on the bar).
      if (mayHideHud(this.conditions())) this.setVisible(false);
    }, HUD_HIDE_DELAY_MS);
  }

  cancel(): void {
    if (this.#pending === null) return;
    this.timers.clearTimeout(this.#pending);
    this.#pending = null;
  }
}
