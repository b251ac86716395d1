// The page's one store: the loaded scan, the position in it, play state, preferences, panels
// and the navigation rules.
import { fetchItemPage, mediaUrl, ScanSessionGoneError } from './api';
import { ItemPages } from './itemPages';
import {
  applyStoredSettings,
  copySetting,
  loadSettings,
  mergeStoredSettings,
  saveSettings,
  type Settings,
  type StoredSettings,
} from './settings';
import { ShuffleHistory } from './shuffleHistory';
import type { MediaItem, ScanSummary } from './types';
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

export type ItemPageReader = (scanId: string, offset: number, limit: number) => Promise<MediaItem[]>;

export interface StoreOptions {
  // Uniform on [0, 1); injectable so that shuffle tests can be repeated.
  random?: () => number;
  readItems?: ItemPageReader;
  pageSize?: number;
  maxPages?: number;
}

const readItemsFromServer: ItemPageReader = async (scanId, offset, limit) =>
  (await fetchItemPage(scanId, offset, limit)).items;

// The page's one store. It holds the scan's count and a bounded cache of its item pages, never
// the whole list: reading an item whose page is not here asks the server for that page, and the
// readers see it when it arrives. The shuffle's history and visited set are packed numbers and
// bits, and grow in place, so a step costs the same with a hundred items or a million.
export class SlideshowStore {
  scanId = $state<string | null>(null);
  rootPath = $state<string | null>(null);
  total = $state(0);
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
  // No view shows these two; only the draws read them.
  history = new ShuffleHistory();
  historyPos = $state(-1);
  visitedSet = new UnvisitedIndex(0);
  progress = $state(0);
  videoCurrentTime = $state(0);
  videoDuration = $state(0);
  // The server no longer holds the loaded scan: its pages cannot be read any more.
  sessionLost = $state(false);

  // Bumped when a page arrives, so item readers look again.
  #pagesVersion = $state(0);
  #pages: ItemPages | null = null;

  currentItem = $derived(this.itemAt(this.currentIndex));
  currentMediaUrl = $derived(
    this.scanId !== null && this.currentItem !== null
      ? mediaUrl(this.scanId, this.currentItem.id)
      : null,
  );
  hasMedia = $derived(this.total > 0);

  readonly #random: () => number;
  readonly #readItems: ItemPageReader;
  readonly #pageSize: number | undefined;
  readonly #maxPages: number | undefined;
  // The stored record as this tab last read or wrote it, to tell other tabs' changes apart.
  #seenSettings: Settings;

  constructor(options: StoreOptions = {}) {
    this.#random = options.random ?? Math.random;
    this.#readItems = options.readItems ?? readItemsFromServer;
    this.#pageSize = options.pageSize;
    this.#maxPages = options.maxPages;
    this.#seenSettings = applyStoredSettings(DEFAULT_SETTINGS, loadSettings());
    this.#applySettings(this.#seenSettings);
  }

  // The item at `index` when its page is here; otherwise null, and its page is on its way.
  itemAt(index: number): MediaItem | null {
    void this.#pagesVersion;
    const pages = this.#pages;
    if (!pages) return null;
    const item = pages.peek(index);
    if (item) return item;
    void pages.request(index, index + 1);
    return null;
  }

  // Resolves once the items start .. end - 1 can be read (or their pages failed).
  loadItems(start: number, end: number): Promise<void> {
    return this.#pages?.request(start, end) ?? Promise.resolve();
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

  loadScan(summary: ScanSummary): void {
    const scanId = summary.scan_id;
    const read = (offset: number, limit: number) => this.#readItems(scanId, offset, limit);
    const pages = new ItemPages(summary.total, read, {
      pageSize: this.#pageSize,
      maxPages: this.#maxPages,
      onLoad: () => {
        if (this.#pages === pages) this.#pagesVersion += 1;
      },
      onError: (error) => this.#pageFailed(pages, error),
    });
    pages.seed(summary.items);
    this.#pages = pages;
    this.#pagesVersion += 1;
    this.sessionLost = false;
    this.scanId = scanId;
    this.rootPath = summary.root_path;
    this.total = summary.total;
    this.currentIndex = 0;
    this.progress = 0;
    this.history = new ShuffleHistory([0]);
    this.historyPos = 0;
    this.visitedSet = new UnvisitedIndex(summary.total, [0]);
    this.isPlaying = true;
    this.showDirectoryModal = false;
  }

  next(): void {
    const n = this.total;
    if (n === 0) return;
    this.progress = 0;
    if (this.shuffle) {
      this.#shuffleNext(n);
    } else {
      this.currentIndex = (this.currentIndex + 1) % n;
    }
  }

  previous(): void {
    const n = this.total;
    if (n === 0) return;
    this.progress = 0;
    if (this.shuffle && this.historyPos > 0) {
      this.historyPos -= 1;
      this.currentIndex = this.history.at(this.historyPos);
      return;
    }
    // At the start of the history the step is sequential and goes unrecorded.
    this.currentIndex = (this.currentIndex - 1 + n) % n;
  }

  goTo(index: number): void {
    if (!Number.isInteger(index) || index < 0 || index >= this.total) return;
    this.progress = 0;
    this.currentIndex = index;
    if (this.shuffle) {
      this.history.truncate(this.historyPos + 1);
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
    if (this.total === 0) return;
    this.history = new ShuffleHistory([this.currentIndex]);
    this.historyPos = 0;
    this.visitedSet = new UnvisitedIndex(this.total, [this.currentIndex]);
  }

  #shuffleNext(n: number): void {
    // Stepped back before: replay the recorded order instead of drawing.
    if (this.historyPos < this.history.length - 1) {
      this.historyPos += 1;
      this.currentIndex = this.history.at(this.historyPos);
      return;
    }
    if (this.visitedSet.visitedCount >= n) {
      this.visitedSet = new UnvisitedIndex(n, [this.currentIndex]);
    }
    const pick = this.#draw(n);
    this.#markVisited(pick);
    this.history.push(pick);
    this.historyPos = this.history.length - 1;
    this.currentIndex = pick;
  }

  // Uniform among the items not yet shown in this cycle, never the one on screen: the k-th of
  // those in ascending order, found without walking the list.
  #draw(n: number): number {
    const pool = this.visitedSet;
    const currentIsCandidate =
      this.currentIndex >= 0 && this.currentIndex < n && !pool.isVisited(this.currentIndex);
    const count = pool.remaining - (currentIsCandidate ? 1 : 0);
    if (count <= 0) return 0;
    const slot = Math.min(count - 1, Math.floor(this.#random() * count));
    const pick = pool.kth(slot);
    return currentIsCandidate && pick >= this.currentIndex ? pool.kth(slot + 1) : pick;
  }

  #markVisited(index: number): void {
    // A set made for another count (shuffle turned on before any scan) starts afresh.
    if (this.visitedSet.size !== this.total) this.visitedSet = new UnvisitedIndex(this.total);
    this.visitedSet.markVisited(index);
  }

  #pageFailed(pages: ItemPages, error: unknown): void {
    if (this.#pages !== pages) return;
    if (error instanceof ScanSessionGoneError) this.sessionLost = true;
    else console.warn('Failed to read items:', error);
  }
}

export const slideshowStore = new SlideshowStore();
