// The scan job poller: its rhythm, its endings and its cancel, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { POLL_INTERVAL_MS, runScanJob, scanProgressText, type ScanJobApi } from '../../../frontend/src/lib/scanJob';
import type { ScanJobStatus, ScanSummary } from '../../../frontend/src/lib/types';
import { scanOf } from './fakes';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

// A server whose answers come from a script, one per poll, each after `answerMs`.
function serverWith(statuses: ScanJobStatus[], answerMs = 0) {
  let polls = 0;
  const api = {
    start: vi.fn<ScanJobApi['start']>(async () => 'job-1'),
    read: vi.fn<ScanJobApi['read']>(async () => {
      const status = statuses[Math.min(polls++, statuses.length - 1)];
      if (answerMs > 0) await new Promise((resolve) => setTimeout(resolve, answerMs));
      return status;
    }),
    cancel: vi.fn<ScanJobApi['cancel']>(),
  };
  return api;
}

const running = (found: number): ScanJobStatus => ({ state: 'running', found });
const summary = scanOf(3) as ScanSummary;

describe('a scan job', () => {
  it('reports each count and yields the finished scan', async () => {
    const api = serverWith([running(0), running(500), running(1200), { state: 'done', found: 1500, scan: summary }]);
    const counts: number[] = [];
    const result = runScanJob(api, '/pics', false, { onProgress: (found) => counts.push(found) });
    await vi.runAllTimersAsync();
    await expect(result).resolves.toBe(summary);
    expect(api.start).toHaveBeenCalledWith('/pics', false);
    expect(counts).toEqual([0, 500, 1200, 1500]);
    expect(api.cancel).not.toHaveBeenCalled();
  });

  it.each([
    ['right away', 0],
    ['when answers are slow', 120],
  ])('polls one interval apart %s', async (_label, answerMs) => {
    const api = serverWith([running(1)], answerMs);
    const asked: number[] = [];
    api.read.mockImplementation(async () => {
      asked.push(Date.now());
      if (answerMs > 0) await new Promise((resolve) => setTimeout(resolve, answerMs));
      return running(1);
    });
    const controller = new AbortController();
    const result = runScanJob(api, '/pics', true, { signal: controller.signal });
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    controller.abort();
    await vi.runAllTimersAsync();
    await result;
    const gaps = asked.slice(1).map((time, i) => time - asked[i]);
    expect(gaps.length).toBeGreaterThanOrEqual(3);
    for (const gap of gaps) expect(gap).toBe(POLL_INTERVAL_MS);
  });

  it('rejects with the text of a failed job', async () => {
    const api = serverWith([running(3), { state: 'failed', found: 3, error: 'Failed to scan directory: Permission denied' }]);
    const result = runScanJob(api, '/root', true);
    const settled = expect(result).rejects.toThrow('Failed to scan directory: Permission denied');
    await vi.runAllTimersAsync();
    await settled;
  });

  it('yields null for a job the server cancelled', async () => {
    const api = serverWith([{ state: 'cancelled', found: 7 }]);
    const result = runScanJob(api, '/pics', true);
    await vi.runAllTimersAsync();
    await expect(result).resolves.toBeNull();
  });

  it('aborted mid-way, cancels the job once, stops polling and yields null', async () => {
    const api = serverWith([running(10)]);
    const counts: number[] = [];
    const controller = new AbortController();
    const result = runScanJob(api, '/pics', true, {
      signal: controller.signal,
      onProgress: (found) => counts.push(found),
    });
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2 + 10);
    const pollsBefore = api.read.mock.calls.length;
    controller.abort();
    await expect(result).resolves.toBeNull();
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5);
    expect(api.cancel).toHaveBeenCalledTimes(1);
    expect(api.cancel).toHaveBeenCalledWith('job-1');
    expect(api.read.mock.calls.length).toBe(pollsBefore);
    expect(counts.length).toBe(pollsBefore);
  });

  it('aborted before the job id arrives, cancels the job as soon as it has one', async () => {
    const api = serverWith([running(1)]);
    const controller = new AbortController();
    const result = runScanJob(api, '/pics', true, { signal: controller.signal });
    controller.abort();
    await expect(result).resolves.toBeNull();
    expect(api.cancel).toHaveBeenCalledWith('job-1');
    expect(api.read).not.toHaveBeenCalled();
  });

  it('an answer that arrives after the abort is not reported', async () => {
    const api = serverWith([running(10)], 100);
    const counts: number[] = [];
    const controller = new AbortController();
    const result = runScanJob(api, '/pics', true, {
      signal: controller.signal,
      onProgress: (found) => counts.push(found),
    });
    await vi.advanceTimersByTimeAsync(50);
    controller.abort();
    await vi.advanceTimersByTimeAsync(100);
    await expect(result).resolves.toBeNull();
    expect(counts).toEqual([]);
  });

  it('passes a failed start through without polling', async () => {
    const api = serverWith([running(1)]);
    api.start.mockRejectedValue(new Error('Invalid path: No such file or directory'));
    await expect(runScanJob(api, '/nope', true)).rejects.toThrow('Invalid path: No such file or directory');
    expect(api.read).not.toHaveBeenCalled();
  });
});

describe('the progress text', () => {
  it.each([
    [0, 'en-US', 'Scanning… 0 files'],
    [1, 'en-US', 'Scanning… 1 file'],
    [123456, 'en-US', 'Scanning… 123,456 files'],
    [1234567, 'de-DE', 'Scanning… 1.234.567 files'],
  ])('for %s in %s reads %s', (found, locale, text) => {
    expect(scanProgressText(found, locale)).toBe(text);
  });
});
