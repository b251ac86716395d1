// Wire records of the server's JSON API.

export type MediaKind = 'image' | 'video';

export interface MediaItem {
  id: number;
  name: string;
  relative_path: string;
  kind: MediaKind;
  extension: string;
}

export interface ScanResponse {
  scan_id: string;
  root_path: string;
  total: number;
  items: MediaItem[];
  warnings: string[];
}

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
