// The page's requests to its server, and every media URL it loads.
import type { BrowseResponse, ItemPage, ScanJobStatus, ScanSummary } from './types';

// A paged read of a scan the server no longer holds (dropped for a newer one, or expired).
export class ScanSessionGoneError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ScanSessionGoneError';
  }
}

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

// Never fails: without a usable start-up scan the page simply shows its start screen.
export function fetchInitialScan(): Promise<ScanSummary | null> {
  return fetchScan('initial');
}

export async function fetchItemPage(
  scanId: string,
  offset: number,
  limit: number,
): Promise<ItemPage> {
  const response = await fetch(
    `/api/scans/${encodeURIComponent(scanId)}/items?offset=${offset}&limit=${limit}`,
  );
  if (response.status === 404) {
    throw new ScanSessionGoneError(
      await failureMessage(response, 'Scan session not found or expired'),
    );
  }
  if (!response.ok) {
    throw new Error(await failureMessage(response, `Failed to read items (${response.status})`));
  }
  return (await response.json()) as ItemPage;
}

function scanJobUrl(jobId: string): string {
  return `/api/scan-jobs/${encodeURIComponent(jobId)}`;
}

// Starts a walk on the server and yields its job id; failures read as a failed scan.
export async function startScanJob(path: string, recursive = true): Promise<string> {
  const response = await fetch('/api/scan-jobs', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ path, recursive }),
  });
  if (!response.ok) {
    throw new Error(await failureMessage(response, `Failed to scan directory (${response.status})`));
  }
  const { job_id: jobId } = (await response.json()) as { job_id: string };
  return jobId;
}

export async function readScanJob(jobId: string): Promise<ScanJobStatus> {
  const response = await fetch(scanJobUrl(jobId));
  if (!response.ok) {
    throw new Error(await failureMessage(response, `Failed to scan directory (${response.status})`));
  }
  return (await response.json()) as ScanJobStatus;
}

// Keepalive lets the request outlive a page that is being closed. Nothing waits for the answer:
// a job nobody polls stops on its own soon after.
export function cancelScanJob(jobId: string): void {
  fetch(scanJobUrl(jobId), { method: 'DELETE', keepalive: true }).catch(() => undefined);
}

// A stored scan by its id; null when the server no longer holds it or cannot be reached.
export async function fetchScan(scanId: string): Promise<ScanSummary | null> {
  try {
    const response = await fetch(`/api/scans/${encodeURIComponent(scanId)}`);
    if (!response.ok) return null;
    return (await response.json()) as ScanSummary;
  } catch {
    return null;
  }
}

export function mediaUrl(scanId: string, id: number): string {
  return `/api/media/${encodeURIComponent(scanId)}/${id}`;
}

// A picture fitted inside `width` x `height` device pixels (never enlarged), upright.
export function renditionUrl(scanId: string, id: number, width: number, height: number): string {
  return `/api/image/${encodeURIComponent(scanId)}/${id}?w=${width}&h=${height}`;
}
