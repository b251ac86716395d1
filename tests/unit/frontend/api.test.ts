import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  browseDirectory,
  fetchInitialScan,
  fetchScan,
  mediaUrl,
  requestScan,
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

describe('requestScan', () => {
  it.each([
    ['recursive by default', undefined, '{"path":"/pics","recursive":true}'],
    ['flat when asked', false, '{"path":"/pics","recursive":false}'],
  ])('posts JSON, %s', async (_label, recursive, body) => {
    const fetchMock = answerWith(200, JSON.stringify(scanOf(2)));
    await expect(requestScan('/pics', recursive)).resolves.toEqual(scanOf(2));
    expect(fetchMock).toHaveBeenCalledWith('/api/scan', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body,
    });
  });
});

describe('error texts of failing requests', () => {
  const calls = [
    ['browse', () => browseDirectory('/x'), 'Failed to browse directory'],
    ['scan', () => requestScan('/x'), 'Failed to scan directory'],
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
    expect(fetchMock).toHaveBeenCalledWith('/api/scan/initial');
  });

  it.each([
    ['404', 404, '{"error":"Initial scan not found"}'],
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
    ['the start-up scan', 'initial', '/api/scan/initial'],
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
