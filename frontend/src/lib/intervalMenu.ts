// Rules of the interval popover: its presets, which one is marked, and when a custom value
// counts as chosen.

export const INTERVAL_PRESETS: readonly number[] = [1, 2, 3, 5, 10, 15, 30];

export function isPresetActive(preset: number, intervalSeconds: number): boolean {
  return preset === intervalSeconds;
}

export function intervalLabel(seconds: number): string {
  return `${seconds}s`;
}

// An emptied field (null, or NaN from a half-typed number) and values below one second are
// not a choice; values above the maximum are, and the store clamps them.
export function isCommittableCustom(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 1;
}

export interface IntervalChoiceTarget {
  setIntervalSeconds(seconds: number): void;
}

export interface IntervalMenuState {
  customInterval: number | null;
  showIntervalMenu: boolean;
}

// The store gets the clamped value; the field keeps what the user gave.
export function chooseInterval(
  store: IntervalChoiceTarget,
  menu: IntervalMenuState,
  seconds: number,
): void {
  store.setIntervalSeconds(seconds);
  menu.customInterval = seconds;
  menu.showIntervalMenu = false;
}
