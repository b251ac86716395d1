// The page's address names the scan and the item shown (#/s/{scan_id}/{index}): it follows the
// show, brings a reload or a link back to that item, and gives back and forward the folders
// chosen in the dialog.

export interface Place {
  scanId: string;
  index: number;
}

const PREFIX = '#/s/';
const INDEX = /^(0|[1-9][0-9]*)$/;

export function parseAddress(hash: string): Place | null {
  if (!hash.startsWith(PREFIX)) return null;
  const parts = hash.slice(PREFIX.length).split('/');
  if (parts.length !== 2 || !INDEX.test(parts[1])) return null;
  const index = Number(parts[1]);
  if (!Number.isSafeInteger(index)) return null;
  let scanId: string;
  try {
    scanId = decodeURIComponent(parts[0]);
  } catch {
    return null;
  }
  return scanId === '' ? null : { scanId, index };
}

export function formatAddress(place: Place): string {
  return `${PREFIX}${encodeURIComponent(place.scanId)}/${place.index}`;
}

// What the controller needs of a loaded scan and of the store.
export interface ScanWithTotal {
  scan_id: string;
  total: number;
}

export interface AddressStore<Scan extends ScanWithTotal> {
  readonly scanId: string | null;
  readonly currentIndex: number;
  loadScan(scan: Scan): void;
  goTo(index: number): void;
  openDirectoryModal(): void;
}

export interface AddressOptions<Scan extends ScanWithTotal> {
  store: AddressStore<Scan>;
  // Null when the server no longer holds the scan (or cannot be reached).
  fetchScan(scanId: string): Promise<Scan | null>;
  fetchInitialScan(): Promise<Scan | null>;
  notify(text: string): void;
  location?: Pick<Location, 'hash' | 'pathname' | 'search'>;
  history?: Pick<History, 'pushState' | 'replaceState' | 'state'>;
  // Quiet time before the address follows a step; a held arrow key must not flood the browser.
  followDelayMs?: number;
}

export const GONE_WITH_START_UP_SCAN =
  'That slideshow is no longer on the server, so the start-up folder is shown.';
export const GONE_WITHOUT_START_UP_SCAN =
  'That slideshow is no longer on the server. Choose a folder to start again.';

export class AddressController<Scan extends ScanWithTotal> {
  readonly #options: AddressOptions<Scan>;
  readonly #location: Pick<Location, 'hash' | 'pathname' | 'search'>;
  readonly #history: Pick<History, 'pushState' | 'replaceState' | 'state'>;
  // Bumped by each restore, so that only the newest one applies its answers.
  #generation = 0;
  #restoring = 0;
  #followTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: AddressOptions<Scan>) {
    this.#options = options;
    this.#location = options.location ?? window.location;
    this.#history = options.history ?? window.history;
  }

  // Shows what the address names: on start-up, and after back, forward or an edited address.
  // Without a place in the address the start-up scan shows, as on a plain visit.
  async restore(): Promise<void> {
    this.#cancelFollow();
    const generation = ++this.#generation;
    const stale = () => generation !== this.#generation;
    const { store } = this.#options;
    const place = parseAddress(this.#location.hash);
    this.#restoring += 1;
    try {
      if (place && place.scanId === store.scanId) {
        store.goTo(place.index);
        this.#write('replaceState');
        return;
      }
      if (place) {
        const scan = await this.#options.fetchScan(place.scanId);
        if (stale()) return;
        if (scan && scan.total > 0) {
          store.loadScan(scan);
          store.goTo(place.index);
          this.#write('replaceState');
          return;
        }
      }
      const initial = await this.#options.fetchInitialScan();
      if (stale()) return;
      const usable = initial !== null && initial.total > 0;
      if (usable) store.loadScan(initial);
      if (place) this.#options.notify(usable ? GONE_WITH_START_UP_SCAN : GONE_WITHOUT_START_UP_SCAN);
      if (place && !usable) store.openDirectoryModal();
      this.#write('replaceState');
    } finally {
      this.#restoring -= 1;
    }
  }

  // Called whenever the scan or the item changes: a new scan gets a history entry of its own,
  // a step within the scan only rewrites the present one.
  follow(): void {
    if (this.#restoring > 0 || this.#followTimer !== null) return;
    const delay = this.#options.followDelayMs ?? 100;
    this.#followTimer = setTimeout(() => {
      this.#followTimer = null;
      if (this.#restoring > 0) return;
      const shown = parseAddress(this.#location.hash);
      const newScan = shown !== null && shown.scanId !== this.#options.store.scanId;
      this.#write(newScan ? 'pushState' : 'replaceState');
    }, delay);
  }

  dispose(): void {
    this.#cancelFollow();
    this.#generation += 1;
  }

  #cancelFollow(): void {
    if (this.#followTimer !== null) clearTimeout(this.#followTimer);
    this.#followTimer = null;
  }

  // With nothing loaded, a place that could not be shown leaves the address.
  #write(method: 'pushState' | 'replaceState'): void {
    const { scanId, currentIndex } = this.#options.store;
    const { hash, pathname, search } = this.#location;
    if (scanId === null) {
      if (hash !== '') this.#history.replaceState(this.#history.state, '', pathname + search);
      return;
    }
    const address = formatAddress({ scanId, index: currentIndex });
    if (hash === address) return;
    this.#history[method](method === 'replaceState' ? this.#history.state : null, '', address);
  }
}
