// Wire records of the server's JSON API.

export type MediaKind = 'image' | 'video';

export interface MediaItem {
  id: number;
  name: string;
  relative_path: string;
  kind: MediaKind;
  extension: string;
}

// A stored scan as the paged reading answers it: the whole count, the first page of items.
export interface ScanSummary {
  scan_id: string;
  root_path: string;
  total: number;
  warnings: string[];
  items: MediaItem[];
}

export interface ItemPage {
  offset: number;
  items: MediaItem[];
}

export type ScanJobStatus =
  | { state: 'running'; found: number }
  | { state: 'done'; found: number; scan: ScanSummary }
  | { state: 'failed'; found: number; error: string }
  | { state: 'cancelled'; found: number };

export interface RootShortcut {
  name: string;
  path: string;
}

export interface DirectoryEntry {
  name: string;
  path: string;
}

export interface BrowseResponse {
  current: string;
  parent: string | null;
  roots: RootShortcut[];
  subdirectories: DirectoryEntry[];
}
