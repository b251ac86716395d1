// Playback preferences kept across reloads in the browser's local storage.

export const SETTINGS_KEY = 'slideshow_settings';

export interface Settings {
  intervalSeconds: number;
  shuffle: boolean;
  videoAutoAdvanceOnEnd: boolean;
  isMuted: boolean;
  showInfoOverlay: boolean;
  showThumbnails: boolean;
}

// What came out of storage, not yet checked key by key.
export type StoredSettings = Record<string, unknown>;

export const SETTING_KEYS = [
  'intervalSeconds',
  'shuffle',
  'videoAutoAdvanceOnEnd',
  'isMuted',
  'showInfoOverlay',
  'showThumbnails',
] as const satisfies readonly (keyof Settings)[];

function parseSettings(text: string | null): StoredSettings {
  if (text === null) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    return parsed as StoredSettings;
  } catch {
    return {};
  }
}

export function loadSettings(): StoredSettings {
  try {
    return parseSettings(localStorage.getItem(SETTINGS_KEY));
  } catch {
    return {};
  }
}

export function saveSettings(record: Settings): void {
  try {
    localStorage.setItem(SETTINGS_KEY, JSON.stringify(record));
  } catch {
    // Storage disabled or full: the preferences just do not survive a reload.
  }
}

// Each key is taken only when it has the right type; a bad key does not spoil the others.
export function applyStoredSettings(defaults: Settings, stored: StoredSettings): Settings {
  const result = { ...defaults };
  const interval = stored.intervalSeconds;
  // A finite bound too: an interval of Infinity would freeze the show on one picture.
  if (typeof interval === 'number' && Number.isFinite(interval) && interval >= 1) {
    result.intervalSeconds = interval;
  }
  for (const key of SETTING_KEYS) {
    const value = stored[key];
    if (key !== 'intervalSeconds' && typeof value === 'boolean') result[key] = value;
  }
  return result;
}

// Every open tab writes the same record. `seen` is the record as this tab last read or wrote
// it: a key that differs from it in `stored` was changed by another tab and is taken from
// there; every other key keeps this tab's value, including changes not stored yet.
export function mergeStoredSettings(
  seen: Settings,
  ours: Settings,
  stored: StoredSettings,
): { merged: Settings; theirs: Settings } {
  const theirs = applyStoredSettings(seen, stored);
  const merged = { ...ours };
  for (const key of SETTING_KEYS) {
    if (theirs[key] !== seen[key]) copySetting(merged, theirs, key);
  }
  return { merged, theirs };
}

export function copySetting<K extends keyof Settings>(to: Settings, from: Settings, key: K): void {
  to[key] = from[key];
}

// Calls back with the record whenever another tab of this origin changes it.
export function watchStoredSettings(onChange: (stored: StoredSettings) => void): () => void {
  const listener = (event: StorageEvent): void => {
    // A null key means that the whole storage was cleared.
    if (event.key !== SETTINGS_KEY && event.key !== null) return;
    onChange(parseSettings(event.newValue));
  };
  window.addEventListener('storage', listener);
  return () => window.removeEventListener('storage', listener);
}
