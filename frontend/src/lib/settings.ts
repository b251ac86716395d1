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

export function loadSettings(): StoredSettings {
  try {
    const text = localStorage.getItem(SETTINGS_KEY);
    if (text === null) return {};
    const parsed: unknown = JSON.parse(text);
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return {};
    return parsed as StoredSettings;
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
  for (const key of [
    'shuffle',
    'videoAutoAdvanceOnEnd',
    'isMuted',
    'showInfoOverlay',
    'showThumbnails',
  ] as const) {
    const value = stored[key];
    if (typeof value === 'boolean') result[key] = value;
  }
  return result;
}
