import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  browseDirectory,
  cancelScanJob,
  fetchInitialScan,
  fetchItemPage,
  fetchScan,
  mediaUrl,
  readScanJob,
  renditionUrl,
  ScanSessionGoneError,
  startScanJob,
} from '../../../frontend/src/lib/api';
import { scanOf } from './fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

function answerWith(status: number, body: string) {
  const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status }));
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

function failNetwork() {
  const failure = new TypeError('Failed to fetch');
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => {
      throw failure;
    }),
  );
  return failure;
}

const browseBody = { current: '/home', parent: '/', roots: [], subdirectories: [] };

describe('browseDirectory', () => {
  it.each([
    ['no path', undefined, '/api/browse'],
    ['an empty path', '', '/api/browse'],
    ['a plain path', '/home/ann', '/api/browse?path=%2Fhome%2Fann'],
    ['a path with spaces, & and #', ' /a b&c#d ', '/api/browse?path=%20%2Fa%20b%26c%23d%20'],
    ['a non-ASCII path', '/Bilder/Müll', '/api/browse?path=%2FBilder%2FM%C3%BCll'],
  ])('sends %s as %s', async (_label, path, url) => {
    const fetchMock = answerWith(200, JSON.stringify(browseBody));
    await expect(browseDirectory(path)).resolves.toEqual(browseBody);
    expect(fetchMock).toHaveBeenCalledWith(url);
  });
});

describe('scan jobs', () => {
  it.each([
    ['recursive by default', undefined, '{"path":"/pics","recursive":true}'],
    ['flat when asked', false, '{"path":"/pics","recursive":false}'],
  ])('start with a JSON post, %s, and yield the job id', async (_label, recursive, body) => {
    const fetchMock = answerWith(202, '{"job_id":"4b0c"}');
    await expect(startScanJob('/pics', recursive)).resolves.toBe('4b0c');
    expect(fetchMock).toHaveBeenCalledWith('/api/scan-jobs', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body,
    });
  });

  it('are read by their encoded id', async () => {
    const fetchMock = answerWith(200, '{"state":"running","found":12}');
    await expect(readScanJob('a/b')).resolves.toEqual({ state: 'running', found: 12 });
    expect(fetchMock).toHaveBeenCalledWith('/api/scan-jobs/a%2Fb');
  });

  it('are cancelled with a request that outlives a closing page, and never fail', async () => {
    const fetchMock = vi.fn(async () => {
      throw new TypeError('Failed to fetch');
    });
    vi.stubGlobal('fetch', fetchMock);
    expect(() => cancelScanJob('j 1')).not.toThrow();
    expect(fetchMock).toHaveBeenCalledWith('/api/scan-jobs/j%201', {
      method: 'DELETE',
      keepalive: true,
    });
  });
});

describe('fetchItemPage', () => {
  it('reads a range of the encoded session', async () => {
    const page = { offset: 400, items: scanOf(2).items };
    const fetchMock = answerWith(200, JSON.stringify(page));
    await expect(fetchItemPage('s/1', 400, 200)).resolves.toEqual(page);
    expect(fetchMock).toHaveBeenCalledWith('/api/scans/s%2F1/items?offset=400&limit=200');
  });

  it('tells a dropped session apart from other failures', async () => {
    answerWith(404, '{"error":"Scan session not found or expired"}');
    const gone = fetchItemPage('old', 0, 200);
    await expect(gone).rejects.toBeInstanceOf(ScanSessionGoneError);
    await expect(gone).rejects.toThrow('Scan session not found or expired');

    answerWith(500, 'boom');
    const failed = fetchItemPage('old', 0, 200);
    await expect(failed).rejects.not.toBeInstanceOf(ScanSessionGoneError);
    await expect(failed).rejects.toThrow('Failed to read items (500)');
  });
});

describe('error texts of failing requests', () => {
  const calls = [
    ['browse', () => browseDirectory('/x'), 'Failed to browse directory'],
    ['scan start', () => startScanJob('/x'), 'Failed to scan directory'],
    ['scan progress', () => readScanJob('j'), 'Failed to scan directory'],
  ] as const;

  const answers: Array<[string, number, string, string | null]> = [
    ['an error body', 400, '{"error":"Invalid path: No such file or directory (os error 2)"}', 'Invalid path: No such file or directory (os error 2)'],
    ['a body that is not JSON', 404, 'API route not found', null],
    ['an empty body', 500, '', null],
    ['an empty error text', 403, '{"error":""}', null],
    ['an error that is not a string', 422, '{"error":{"code":7}}', null],
    ['JSON without an error key', 502, '{"message":"bad gateway"}', null],
    ['a JSON array', 400, '["error"]', null],
    ['JSON null', 400, 'null', null],
  ];

  for (const [name, call, prefix] of calls) {
    it.each(answers)(`${name} answered with %s`, async (_label, status, body, serverText) => {
      answerWith(status, body);
      await expect(call()).rejects.toThrow(new Error(serverText ?? `${prefix} (${status})`));
    });

    it(`${name} passes a network failure through`, async () => {
      const failure = failNetwork();
      await expect(call()).rejects.toBe(failure);
    });
  }
});

describe('fetchInitialScan', () => {
  it('yields the start-up scan', async () => {
    const fetchMock = answerWith(200, JSON.stringify(scanOf(3, 'initial')));
    await expect(fetchInitialScan()).resolves.toEqual(scanOf(3, 'initial'));
    expect(fetchMock).toHaveBeenCalledWith('/api/scans/initial');
  });

  it.each([
    ['404', 404, '{"error":"No active initial scan"}'],
    ['500', 500, 'boom'],
    ['a 200 body that does not parse', 200, '{"scan_id":'],
  ])('yields null for %s', async (_label, status, body) => {
    answerWith(status, body);
    await expect(fetchInitialScan()).resolves.toBeNull();
  });

  it('yields null when the server cannot be reached', async () => {
    failNetwork();
    await expect(fetchInitialScan()).resolves.toBeNull();
  });
});

describe('fetchScan', () => {
  it.each([
    ['a stored scan', 'a/b c', '/api/scans/a%2Fb%20c'],
    ['the start-up scan', 'initial', '/api/scans/initial'],
  ])('reads %s', async (_label, scanId, url) => {
    const fetchMock = answerWith(200, JSON.stringify(scanOf(2, scanId)));
    await expect(fetchScan(scanId)).resolves.toEqual(scanOf(2, scanId));
    expect(fetchMock).toHaveBeenCalledWith(url);
  });

  it.each([
    ['a dropped scan', 404, '{"error":"Scan session not found or expired"}'],
    ['a server error', 500, 'boom'],
    ['a 200 body that does not parse', 200, '{"scan_id":'],
  ])('yields null for %s', async (_label, status, body) => {
    answerWith(status, body);
    await expect(fetchScan('0f8fad5b-d9cb-469f-a165-70867728950e')).resolves.toBeNull();
  });

  it('yields null when the server cannot be reached', async () => {
    failNetwork();
    await expect(fetchScan('0f8fad5b-d9cb-469f-a165-70867728950e')).resolves.toBeNull();
  });
});

describe('mediaUrl', () => {
  it.each([
    ['initial', 0, '/api/media/initial/0'],
    ['0f8fad5b-d9cb-469f-a165-70867728950e', 12, '/api/media/0f8fad5b-d9cb-469f-a165-70867728950e/12'],
    ['a/b c', 3, '/api/media/a%2Fb%20c/3'],
    ['?#%', 1234567, '/api/media/%3F%23%25/1234567'],
  ])('builds the URL of %s item %s', (scanId, id, url) => {
    expect(mediaUrl(scanId, id)).toBe(url);
  });
});

describe('renditionUrl', () => {
  it.each([
    ['initial', 0, 1280, 960, '/api/image/initial/0?w=1280&h=960'],
    ['a/b c', 7, 128, 128, '/api/image/a%2Fb%20c/7?w=128&h=128'],
    ['?#%', 42, 7680, 640, '/api/image/%3F%23%25/42?w=7680&h=640'],
  ])('builds the URL of %s item %s in a %s x %s box', (scanId, id, width, height, url) => {
    expect(renditionUrl(scanId, id, width, height)).toBe(url);
  });
});
