import { SvelteSet } from 'svelte/reactivity';
import { mediaUrl } from './api';
import {
  applyStoredSettings,
  copySetting,
  loadSettings,
  mergeStoredSettings,
  saveSettings,
  type Settings,
  type StoredSettings,
} from './settings';
import type { MediaItem, ScanResponse } from './types';
import { UnvisitedIndex } from './unvisitedIndex';

const DEFAULT_SETTINGS: Settings = {
  intervalSeconds: 5,
  shuffle: false,
  videoAutoAdvanceOnEnd: true,
  isMuted: false,
  showInfoOverlay: false,
  showThumbnails: false,
};

const MIN_INTERVAL_SECONDS = 1;
const MAX_INTERVAL_SECONDS = 300;

export interface StoreOptions {
  // Uniform on [0, 1); injectable so that shuffle tests can be repeated.
  random?: () => number;
}

// The page's one store. `items` is raw state, always replaced and never mutated: a step that
// changes nothing then notifies nobody, and the media viewer does not restart the item on
// screen. The shuffle's history and visited set grow in place, so that a step costs the same
// with a hundred items or a hundred thousand.
export class SlideshowStore {
  scanId = $state<string | null>(null);
  rootPath = $state<string | null>(null);
  items = $state.raw<MediaItem[]>([]);
  currentIndex = $state(0);
  isPlaying = $state(false);
  intervalSeconds = $state(DEFAULT_SETTINGS.intervalSeconds);
  shuffle = $state(DEFAULT_SETTINGS.shuffle);
  isMuted = $state(DEFAULT_SETTINGS.isMuted);
  isFullscreen = $state(false);
  showDirectoryModal = $state(false);
  showInfoOverlay = $state(DEFAULT_SETTINGS.showInfoOverlay);
  showThumbnails = $state(DEFAULT_SETTINGS.showThumbnails);
  videoAutoAdvanceOnEnd = $state(DEFAULT_SETTINGS.videoAutoAdvanceOnEnd);
  isHudVisible = $state(true);
  isHoveringHud = $state(false);
  history = $state<number[]>([]);
  historyPos = $state(-1);
  visitedSet = $state.raw<ReadonlySet<number>>(new SvelteSet());
  progress = $state(0);
  videoCurrentTime = $state(0);
  videoDuration = $state(0);

  currentItem = $derived(
    this.currentIndex >= 0 && this.currentIndex < this.items.length
      ? this.items[this.currentIndex]
      : null,
  );
  total = $derived(this.items.length);
  currentMediaUrl = $derived(
    this.scanId !== null && this.currentItem !== null
      ? mediaUrl(this.scanId, this.currentItem.id)
      : null,
  );
  hasMedia = $derived(this.items.length > 0);

  readonly #random: () => number;
  // The draw's view of `visitedSet`, rebuilt when the set or the list is replaced.
  #unvisited: { index: UnvisitedIndex; set: ReadonlySet<number> } | null = null;
  // The stored record as this tab last read or wrote it, to tell other tabs' changes apart.
  #seenSettings: Settings;

  constructor(options: StoreOptions = {}) {
    this.#random = options.random ?? Math.random;
    this.#seenSettings = applyStoredSettings(DEFAULT_SETTINGS, loadSettings());
    this.#applySettings(this.#seenSettings);
  }

  // Other tabs write the same record: the changed key goes into what is stored now, so that
  // their changes since this tab last looked are kept (and shown here too).
  persist(changed: keyof Settings): void {
    const ours = this.#currentSettings();
    const { merged } = mergeStoredSettings(this.#seenSettings, ours, loadSettings());
    copySetting(merged, ours, changed);
    saveSettings(merged);
    this.#seenSettings = merged;
    this.#applySettings(merged);
  }

  // Follows a record that another tab stored.
  adoptStoredSettings(stored: StoredSettings): void {
    const { merged, theirs } = mergeStoredSettings(this.#seenSettings, this.#currentSettings(), stored);
    this.#seenSettings = theirs;
    this.#applySettings(merged);
  }

  loadScan(response: ScanResponse): void {
    this.scanId = response.scan_id;
    this.rootPath = response.root_path;
    this.items = response.items;
    this.currentIndex = 0;
    this.progress = 0;
    this.history = [0];
    this.historyPos = 0;
    this.visitedSet = new SvelteSet([0]);
    this.isPlaying = true;
    this.showDirectoryModal = false;
  }

  next(): void {
    const n = this.items.length;
    if (n === 0) return;
    this.progress = 0;
    if (this.shuffle) {
      this.#shuffleNext(n);
    } else {
      this.currentIndex = (this.currentIndex + 1) % n;
    }
  }

  previous(): void {
    const n = this.items.length;
    if (n === 0) return;
    this.progress = 0;
    if (this.shuffle && this.historyPos > 0) {
      this.historyPos -= 1;
      this.currentIndex = this.history[this.historyPos];
      return;
    }
    // At the start of the history the step is sequential and goes unrecorded.
    this.currentIndex = (this.currentIndex - 1 + n) % n;
  }

  goTo(index: number): void {
    const n = this.items.length;
    if (!Number.isInteger(index) || index < 0 || index >= n) return;
    this.progress = 0;
    this.currentIndex = index;
    if (this.shuffle) {
      this.history.length = this.historyPos + 1;
      this.history.push(index);
      this.historyPos = this.history.length - 1;
      this.#markVisited(index);
    }
  }

  togglePlay(): void {
    this.isPlaying = !this.isPlaying;
  }

  toggleShuffle(): void {
    this.shuffle = !this.shuffle;
    if (this.shuffle) this.#restartShuffleHistory();
    this.persist('shuffle');
  }

  toggleMute(): void {
    this.isMuted = !this.isMuted;
    this.persist('isMuted');
  }

  setIntervalSeconds(seconds: number): void {
    // A value that is no number at all (an emptied field) keeps the interval.
    if (Number.isNaN(seconds)) return;
    this.intervalSeconds = Math.min(MAX_INTERVAL_SECONDS, Math.max(MIN_INTERVAL_SECONDS, seconds));
    this.progress = 0;
    this.persist('intervalSeconds');
  }

  toggleVideoAutoAdvance(): void {
    this.videoAutoAdvanceOnEnd = !this.videoAutoAdvanceOnEnd;
    this.persist('videoAutoAdvanceOnEnd');
  }

  toggleInfo(): void {
    this.showInfoOverlay = !this.showInfoOverlay;
    this.persist('showInfoOverlay');
  }

  toggleThumbnails(): void {
    this.showThumbnails = !this.showThumbnails;
    this.persist('showThumbnails');
  }

  openDirectoryModal(): void {
    this.showDirectoryModal = true;
  }

  closeDirectoryModal(): void {
    this.showDirectoryModal = false;
  }

  async toggleFullscreen(): Promise<void> {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
        this.isFullscreen = false;
      } else {
        await document.documentElement.requestFullscreen();
        this.isFullscreen = true;
      }
    } catch (error) {
      console.warn('Fullscreen error:', error);
    }
  }

  // Key order is the stored record's order.
  #currentSettings(): Settings {
    return {
      intervalSeconds: this.intervalSeconds,
      shuffle: this.shuffle,
      videoAutoAdvanceOnEnd: this.videoAutoAdvanceOnEnd,
      isMuted: this.isMuted,
      showInfoOverlay: this.showInfoOverlay,
      showThumbnails: this.showThumbnails,
    };
  }

  #applySettings(settings: Settings): void {
    const shuffleTurnsOn = settings.shuffle && !this.shuffle;
    this.intervalSeconds = settings.intervalSeconds;
    this.shuffle = settings.shuffle;
    this.videoAutoAdvanceOnEnd = settings.videoAutoAdvanceOnEnd;
    this.isMuted = settings.isMuted;
    this.showInfoOverlay = settings.showInfoOverlay;
    this.showThumbnails = settings.showThumbnails;
    if (shuffleTurnsOn) this.#restartShuffleHistory();
  }

  // A shuffle turned on starts its history at the item on screen.
  #restartShuffleHistory(): void {
    if (this.items.length === 0) return;
    this.history = [this.currentIndex];
    this.historyPos = 0;
    this.visitedSet = new SvelteSet([this.currentIndex]);
  }

  #shuffleNext(n: number): void {
    // Stepped back before: replay the recorded order instead of drawing.
    if (this.historyPos < this.history.length - 1) {
      this.historyPos += 1;
      this.currentIndex = this.history[this.historyPos];
      return;
    }
    if (this.visitedSet.size >= n) this.visitedSet = new SvelteSet([this.currentIndex]);
    const pick = this.#draw(n);
    this.#markVisited(pick);
    this.history.push(pick);
    this.historyPos = this.history.length - 1;
    this.currentIndex = pick;
  }

  // Uniform among the items not yet shown in this cycle, never the one on screen: the k-th of
  // those in ascending order, found without walking the list.
  #draw(n: number): number {
    const pool = this.#unvisitedIndex(n);
    const currentIsCandidate =
      this.currentIndex >= 0 && this.currentIndex < n && !pool.isVisited(this.currentIndex);
    const count = pool.remaining - (currentIsCandidate ? 1 : 0);
    if (count <= 0) return 0;
    const slot = Math.min(count - 1, Math.floor(this.#random() * count));
    const pick = pool.kth(slot);
    return currentIsCandidate && pick >= this.currentIndex ? pool.kth(slot + 1) : pick;
  }

  #unvisitedIndex(n: number): UnvisitedIndex {
    const cached = this.#unvisited;
    if (cached && cached.set === this.visitedSet && cached.index.size === n) return cached.index;
    const index = new UnvisitedIndex(n, this.visitedSet);
    this.#unvisited = { index, set: this.visitedSet };
    return index;
  }

  #markVisited(index: number): void {
    if (this.visitedSet.has(index)) return;
    if (this.visitedSet instanceof SvelteSet) {
      this.visitedSet.add(index);
    } else {
      this.visitedSet = new SvelteSet([...this.visitedSet, index]);
    }
    const cached = this.#unvisited;
    if (cached && cached.set === this.visitedSet) cached.index.markVisited(index);
  }
}

export const slideshowStore = new SlideshowStore();
