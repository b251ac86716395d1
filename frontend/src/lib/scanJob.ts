// Runs a folder scan as a server job: starts it, polls its count until it ends, and stops it on
// the server when the caller aborts.
import type { ScanJobStatus, ScanSummary } from './types';

export const POLL_INTERVAL_MS = 200;

export interface ScanJobApi {
  start(path: string, recursive: boolean): Promise<string>;
  read(jobId: string): Promise<ScanJobStatus>;
  cancel(jobId: string): void;
}

export interface PollClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const wallClock: PollClock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface ScanJobOptions {
  onProgress?: (found: number) => void;
  signal?: AbortSignal;
  clock?: PollClock;
}

// "Scanning… 123,456 files", the count grouped as the reader's locale groups it.
export function scanProgressText(found: number, locale?: string): string {
  const count = found.toLocaleString(locale);
  return `Scanning… ${count} ${found === 1 ? 'file' : 'files'}`;
}

// Resolves when `signal` aborts or `ms` have passed, whichever comes first.
function pause(ms: number, clock: PollClock, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve();
    const done = () => {
      clock.clearTimeout(handle);
      signal?.removeEventListener('abort', done);
      resolve();
    };
    const handle = clock.setTimeout(done, Math.max(0, ms));
    signal?.addEventListener('abort', done, { once: true });
  });
}

// The finished scan, or null when the job was cancelled (by the caller or on the server); a
// failed job rejects with the server's text. Polls start a fixed interval apart, however long
// an answer takes, so the count on screen is never older than one interval and one answer.
export async function runScanJob(
  api: ScanJobApi,
  path: string,
  recursive: boolean,
  options: ScanJobOptions = {},
): Promise<ScanSummary | null> {
  const { onProgress, signal, clock = wallClock } = options;
  const jobId = await api.start(path, recursive);
  const cancel = () => api.cancel(jobId);
  if (signal?.aborted) {
    cancel();
    return null;
  }
  signal?.addEventListener('abort', cancel, { once: true });
  try {
    for (;;) {
      const asked = clock.now();
      const status = await api.read(jobId);
      if (signal?.aborted) return null;
      onProgress?.(status.found);
      if (status.state === 'done') return status.scan;
      if (status.state === 'failed') throw new Error(status.error || 'Failed to scan directory');
      if (status.state === 'cancelled') return null;
      await pause(POLL_INTERVAL_MS - (clock.now() - asked), clock, signal);
      if (signal?.aborted) return null;
    }
  } finally {
    signal?.removeEventListener('abort', cancel);
  }
}
