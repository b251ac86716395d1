// The folder dialog's state and its two requests: listing a folder and scanning the chosen one.
import { browseDirectory, cancelScanJob, readScanJob, startScanJob } from './api';
import { runScanJob } from './scanJob';
import type { BrowseResponse, RootShortcut, ScanSummary } from './types';

export interface DirectoryDialogDeps {
  browse: (path?: string) => Promise<BrowseResponse>;
  // The finished scan, or null when it was cancelled; `onProgress` hears the running count.
  scan: (
    path: string,
    recursive: boolean,
    onProgress: (found: number) => void,
    signal: AbortSignal,
  ) => Promise<ScanSummary | null>;
  // Hands a scan with items to the slideshow.
  loadScan: (summary: ScanSummary) => void;
}

function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'string' && error !== '') return error;
  return fallback;
}

export const SCAN_STOPPED_MESSAGE = 'The scan stopped before it finished. Please try again.';

export function emptyScanMessage(rootPath: string): string {
  return (
    `No supported images or MP4 videos found in "${rootPath}". ` +
    'Try checking "Include subfolders" or pick another folder.'
  );
}

// Icon of a quick-jump pill, chosen by the shortcut's label.
export function pillIcon(name: string): string {
  if (name === 'Home') return 'home';
  if (name === 'Pictures') return 'image';
  if (name.includes('Drive') || name.includes('Root')) return 'hard-drive';
  return 'folder';
}

// Exact text match: letter case and a final separator count.
export function isActivePill(root: RootShortcut, currentPath: string): boolean {
  return root.path === currentPath;
}

// Outlives the dialog's markup, so a reopened dialog remembers where the user was.
export class DirectoryDialogState {
  isLoading = $state(false);
  isScanning = $state(false);
  // Media files the running scan has found so far.
  scanFound = $state(0);
  errorMessage = $state<string | null>(null);
  currentPath = $state('');
  inputPath = $state('');
  recursive = $state(true);
  browseData = $state.raw<BrowseResponse | null>(null);

  readonly #deps: DirectoryDialogDeps;
  #scanAbort: AbortController | null = null;

  constructor(deps: DirectoryDialogDeps) {
    this.#deps = deps;
  }

  get canBrowse(): boolean {
    return !this.isLoading && !this.isScanning && this.inputPath.trim() !== '';
  }

  get canScan(): boolean {
    return !this.isLoading && !this.isScanning && this.currentPath !== '';
  }

  get parentPath(): string {
    return this.browseData?.parent ?? '';
  }

  // The typed folder wins over the one shown, even when the user never browsed to it. It goes
  // as typed: a folder's name may end with a space.
  get pathToScan(): string {
    return this.inputPath.trim() !== '' ? this.inputPath : this.currentPath;
  }

  // Where the dialog opens: the folder last shown, else the slideshow's folder, else the
  // server's default.
  openingPath(rootPath: string | null): string | undefined {
    return this.currentPath || rootPath || undefined;
  }

  // Listings are not serialised: each applies when it arrives, so the later answer wins.
  async loadDirectory(path?: string): Promise<void> {
    this.isLoading = true;
    this.errorMessage = null;
    try {
      const listing = await this.#deps.browse(path);
      this.browseData = listing;
      this.currentPath = listing.current;
      this.inputPath = listing.current;
    } catch (error) {
      this.errorMessage = messageOf(error, 'Failed to read directory');
    } finally {
      this.isLoading = false;
    }
  }

  // Resolves true when a new slideshow was loaded, so the caller can dismiss the dialog.
  async scanSelected(): Promise<boolean> {
    const path = this.pathToScan;
    if (path === '') return false;
    const abort = new AbortController();
    this.#scanAbort = abort;
    this.isScanning = true;
    this.scanFound = 0;
    this.errorMessage = null;
    try {
      const summary = await this.#deps.scan(
        path,
        this.recursive,
        (found) => {
          if (!abort.signal.aborted) this.scanFound = found;
        },
        abort.signal,
      );
      if (abort.signal.aborted) return false;
      if (summary === null) {
        // Stopped on the server without being asked to here, e.g. while the page went unheard.
        this.errorMessage = SCAN_STOPPED_MESSAGE;
        return false;
      }
      if (!(summary.total > 0)) {
        this.errorMessage = emptyScanMessage(summary.root_path);
        return false;
      }
      this.#deps.loadScan(summary);
      return true;
    } catch (error) {
      if (abort.signal.aborted) return false;
      this.errorMessage = messageOf(error, 'Failed to scan directory');
      return false;
    } finally {
      if (this.#scanAbort === abort) {
        this.#scanAbort = null;
        this.isScanning = false;
      }
    }
  }

  // Stops the running scan on the server; the slideshow behind stays as it was.
  cancelScan(): void {
    const abort = this.#scanAbort;
    if (!abort) return;
    this.#scanAbort = null;
    this.isScanning = false;
    abort.abort();
  }
}

const scanJobApi = { start: startScanJob, read: readScanJob, cancel: cancelScanJob };

export function createDirectoryDialog(loadScan: (summary: ScanSummary) => void): DirectoryDialogState {
  return new DirectoryDialogState({
    browse: browseDirectory,
    scan: (path, recursive, onProgress, signal) =>
      runScanJob(scanJobApi, path, recursive, { onProgress, signal }),
    loadScan,
  });
}
