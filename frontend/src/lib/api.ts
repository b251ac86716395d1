import type { BrowseResponse, ScanResponse } from './types';

// The server's own `error` text beats our generic one; a body that is not JSON is ignored.
async function failureMessage(response: Response, fallback: string): Promise<string> {
  try {
    const body: unknown = JSON.parse(await response.text());
    if (body !== null && typeof body === 'object' && 'error' in body) {
      const { error } = body;
      if (typeof error === 'string' && error !== '') return error;
    }
  } catch {
    // Unreadable or not JSON: keep the generic text.
  }
  return fallback;
}

export async function browseDirectory(path?: string): Promise<BrowseResponse> {
  const url = path ? `/api/browse?path=${encodeURIComponent(path)}` : '/api/browse';
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(
      await failureMessage(response, `Failed to browse directory (${response.status})`),
    );
  }
  return (await response.json()) as BrowseResponse;
}

export async function requestScan(path: string, recursive = true): Promise<ScanResponse> {
  const response = await fetch('/api/scan', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ path, recursive }),
  });
  if (!response.ok) {
    throw new Error(await failureMessage(response, `Failed to scan directory (${response.status})`));
  }
  return (await response.json()) as ScanResponse;
}

// Never fails: without a usable start-up scan the page simply shows its start screen.
export async function fetchInitialScan(): Promise<ScanResponse | null> {
  try {
    const response = await fetch('/api/scan/initial');
    if (!response.ok) return null;
    return (await response.json()) as ScanResponse;
  } catch {
    return null;
  }
}

// A stored scan by its id; null when the server no longer holds it or cannot be reached.
export async function fetchScan(scanId: string): Promise<ScanResponse | null> {
  if (scanId === 'initial') return fetchInitialScan();
  try {
    const response = await fetch(`/api/scans/${encodeURIComponent(scanId)}`);
    if (!response.ok) return null;
    return (await response.json()) as ScanResponse;
  } catch {
    return null;
  }
}

export function mediaUrl(scanId: string, id: number): string {
  return `/api/media/${encodeURIComponent(scanId)}/${id}`;
}
