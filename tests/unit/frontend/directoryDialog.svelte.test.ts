// The folder dialog logic: listings, scans, their failure texts, concurrency and the pill rules.
import { describe, expect, it, vi } from 'vitest';
import {
  DirectoryDialogState,
  emptyScanMessage,
  isActivePill,
  pillIcon,
} from '../../../frontend/src/lib/directoryDialog.svelte';
import type { BrowseResponse, ScanSummary } from '../../../frontend/src/lib/types';
import { scanOf } from './fakes';

function listing(current: string, parent: string | null = '/'): BrowseResponse {
  return { current, parent, roots: [], subdirectories: [] };
}

// A promise that the test settles when it chooses, to hold a request in flight.
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type Deps = ConstructorParameters<typeof DirectoryDialogState>[0];

function dialogWith() {
  const deps = {
    browse: vi.fn<Deps['browse']>(async (path) => listing(path ?? '/home/ann/Pictures')),
    scan: vi.fn<Deps['scan']>(async () => scanOf(3) as ScanSummary),
    loadScan: vi.fn<Deps['loadScan']>(),
  };
  return { dialog: new DirectoryDialogState(deps), deps };
}

describe('loadDirectory', () => {
  it('shows the listing and puts the server form of the folder into the field', async () => {
    const { dialog, deps } = dialogWith();
    deps.browse.mockResolvedValue(listing('/home/ann', '/home'));
    dialog.inputPath = '~/../ann/';
    await dialog.loadDirectory('~/../ann/');
    expect(deps.browse).toHaveBeenCalledWith('~/../ann/');
    expect(dialog.currentPath).toBe('/home/ann');
    expect(dialog.inputPath).toBe('/home/ann');
    expect(dialog.parentPath).toBe('/home');
    expect(dialog.isLoading).toBe(false);
    expect(dialog.errorMessage).toBeNull();
  });

  it.each([
    ['the server text', new Error('Invalid path: No such file or directory'), 'Invalid path: No such file or directory'],
    ['a message-less error', new Error(''), 'Failed to read directory'],
    ['a thrown non-error', { odd: true }, 'Failed to read directory'],
  ])('on failure shows %s and keeps the previous listing and the typed text', async (_label, error, shown) => {
    const { dialog, deps } = dialogWith();
    await dialog.loadDirectory('/pictures');
    const before = dialog.browseData;
    deps.browse.mockRejectedValueOnce(error);
    dialog.inputPath = '/nowhere';
    await dialog.loadDirectory('/nowhere');
    expect(dialog.errorMessage).toBe(shown);
    expect(dialog.browseData).toBe(before);
    expect(dialog.currentPath).toBe('/pictures');
    expect(dialog.inputPath).toBe('/nowhere');
    expect(dialog.isLoading).toBe(false);
  });

  it('clears the banner as soon as a new listing starts', async () => {
    const held = deferred<BrowseResponse>();
    const { dialog, deps } = dialogWith();
    deps.browse.mockRejectedValueOnce(new Error('Path is not a directory'));
    await dialog.loadDirectory('/file.jpg');
    deps.browse.mockReturnValueOnce(held.promise);
    const pending = dialog.loadDirectory('/pictures');
    expect(dialog.errorMessage).toBeNull();
    expect(dialog.isLoading).toBe(true);
    held.resolve(listing('/pictures'));
    await pending;
  });

  it('lets the answer that arrives last win, and stops loading when the first one ends', async () => {
    const first = deferred<BrowseResponse>();
    const second = deferred<BrowseResponse>();
    const { dialog, deps } = dialogWith();
    deps.browse.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const a = dialog.loadDirectory('/a');
    const b = dialog.loadDirectory('/b');
    second.resolve(listing('/b'));
    await b;
    expect(dialog.currentPath).toBe('/b');
    expect(dialog.isLoading).toBe(false);
    first.resolve(listing('/a'));
    await a;
    expect(dialog.currentPath).toBe('/a');
    expect(dialog.inputPath).toBe('/a');
  });
});

describe('where the dialog opens', () => {
  it.each([
    ['the folder last shown', '/last', '/scan-root', '/last'],
    ['the slideshow folder when nothing was shown', '', '/scan-root', '/scan-root'],
    ['the server default without either', '', null, undefined],
    ['the server default for an empty scan root', '', '', undefined],
  ])('%s', (_label, currentPath, rootPath, expected) => {
    const { dialog } = dialogWith();
    dialog.currentPath = currentPath;
    expect(dialog.openingPath(rootPath)).toBe(expected);
  });
});

describe('buttons', () => {
  it.each([
    ['a typed path', { inputPath: '/x' }, true],
    ['a blank field', { inputPath: '   ' }, false],
    ['a listing in flight', { inputPath: '/x', isLoading: true }, false],
    ['a scan in flight', { inputPath: '/x', isScanning: true }, false],
  ])('Browse with %s', (_label, state, enabled) => {
    const { dialog } = dialogWith();
    Object.assign(dialog, state);
    expect(dialog.canBrowse).toBe(enabled);
  });

  it.each([
    ['a folder shown', { currentPath: '/x' }, true],
    ['no folder shown yet', { currentPath: '', inputPath: '/typed' }, false],
    ['a listing in flight', { currentPath: '/x', isLoading: true }, false],
    ['a scan in flight', { currentPath: '/x', isScanning: true }, false],
  ])('the main button with %s', (_label, state, enabled) => {
    const { dialog } = dialogWith();
    Object.assign(dialog, state);
    expect(dialog.canScan).toBe(enabled);
  });
});

describe('scanSelected', () => {
  it.each([
    ['the typed folder', '/typed', '/shown', '/typed'],
    ['a typed folder whose name ends with a space, as typed', '/typed/name ', '/shown', '/typed/name '],
    ['the folder shown when the field is blank', '   ', '/shown', '/shown'],
    ['the folder shown when the field holds only a tab and a newline', '\t\n', '/shown', '/shown'],
  ])('scans %s', async (_label, inputPath, currentPath, scanned) => {
    const { dialog, deps } = dialogWith();
    Object.assign(dialog, { inputPath, currentPath, recursive: false });
    expect(await dialog.scanSelected()).toBe(true);
    expect(deps.scan).toHaveBeenCalledWith(scanned, false, expect.any(Function), expect.any(AbortSignal));
  });

  it('does nothing without any folder', async () => {
    const { dialog, deps } = dialogWith();
    expect(await dialog.scanSelected()).toBe(false);
    expect(deps.scan).not.toHaveBeenCalled();
    expect(dialog.isScanning).toBe(false);
  });

  it('hands a scan with items to the slideshow', async () => {
    const response = scanOf(2) as ScanSummary;
    const held = deferred<ScanSummary | null>();
    const { dialog, deps } = dialogWith();
    deps.scan.mockReturnValue(held.promise);
    dialog.currentPath = '/pictures';
    dialog.errorMessage = 'old';
    const pending = dialog.scanSelected();
    expect(dialog.isScanning).toBe(true);
    expect(dialog.errorMessage).toBeNull();
    held.resolve(response);
    expect(await pending).toBe(true);
    expect(deps.loadScan).toHaveBeenCalledWith(response);
    expect(dialog.isScanning).toBe(false);
  });

  it.each([
    ['no items', 0],
    ['a total that is no number', undefined],
  ])('with %s shows the resolved folder and loads nothing', async (_label, total) => {
    const response = { ...scanOf(0), root_path: '/srv/Pictures', total } as unknown as ScanSummary;
    const { dialog, deps } = dialogWith();
    deps.scan.mockResolvedValue(response);
    dialog.inputPath = '/srv/./Pictures';
    expect(await dialog.scanSelected()).toBe(false);
    expect(deps.loadScan).not.toHaveBeenCalled();
    expect(dialog.errorMessage).toBe(
      'No supported images or MP4 videos found in "/srv/Pictures". Try checking "Include subfolders" or pick another folder.',
    );
    expect(emptyScanMessage('/srv/Pictures')).toBe(dialog.errorMessage);
  });

  it.each([
    ['the server text', new Error('Failed to scan directory: Permission denied'), 'Failed to scan directory: Permission denied'],
    ['the status text', new Error('Failed to scan directory (500)'), 'Failed to scan directory (500)'],
    ['a message-less error', new Error(''), 'Failed to scan directory'],
  ])('on failure shows %s', async (_label, error, shown) => {
    const { dialog, deps } = dialogWith();
    deps.scan.mockRejectedValue(error);
    dialog.currentPath = '/pictures';
    expect(await dialog.scanSelected()).toBe(false);
    expect(dialog.errorMessage).toBe(shown);
    expect(dialog.isScanning).toBe(false);
    expect(deps.loadScan).not.toHaveBeenCalled();
  });
});

describe('a running scan', () => {
  // A scan the test drives: it reports counts and ends when told, and records its signal.
  function heldScan() {
    const { dialog, deps } = dialogWith();
    const held = deferred<ScanSummary | null>();
    let report: (found: number) => void = () => undefined;
    let signal: AbortSignal | undefined;
    deps.scan.mockImplementation((_path, _recursive, onProgress, abortSignal) => {
      report = onProgress;
      signal = abortSignal;
      return held.promise;
    });
    dialog.currentPath = '/pictures';
    return { dialog, deps, held, report: (found: number) => report(found), signal: () => signal };
  }

  it('shows the count found so far, from 0 for each new scan', async () => {
    const { dialog, held, report } = heldScan();
    dialog.scanFound = 99;
    const pending = dialog.scanSelected();
    expect(dialog.scanFound).toBe(0);
    report(1234);
    expect(dialog.scanFound).toBe(1234);
    held.resolve(scanOf(3) as ScanSummary);
    expect(await pending).toBe(true);
  });

  it('cancelled, stops at once, loads nothing and shows no error, even when the scan ends later', async () => {
    const { dialog, deps, held, report, signal } = heldScan();
    const pending = dialog.scanSelected();
    report(10);
    dialog.cancelScan();
    expect(signal()?.aborted).toBe(true);
    expect(dialog.isScanning).toBe(false);
    report(20);
    expect(dialog.scanFound).toBe(10);
    held.resolve(scanOf(3) as ScanSummary);
    expect(await pending).toBe(false);
    expect(deps.loadScan).not.toHaveBeenCalled();
    expect(dialog.errorMessage).toBeNull();
  });

  it('a failure of a cancelled scan shows nothing', async () => {
    const { dialog, held } = heldScan();
    const pending = dialog.scanSelected();
    dialog.cancelScan();
    held.reject(new Error('Failed to scan directory: Interrupted'));
    expect(await pending).toBe(false);
    expect(dialog.errorMessage).toBeNull();
  });

  it('a scan the server stopped on its own says so and loads nothing', async () => {
    const { dialog, deps, held } = heldScan();
    const pending = dialog.scanSelected();
    held.resolve(null);
    expect(await pending).toBe(false);
    expect(dialog.isScanning).toBe(false);
    expect(dialog.errorMessage).toBe('The scan stopped before it finished. Please try again.');
    expect(deps.loadScan).not.toHaveBeenCalled();
  });

  it('the end of a cancelled scan does not end the scan started after it', async () => {
    const { dialog, deps, held } = heldScan();
    const first = dialog.scanSelected();
    dialog.cancelScan();
    deps.scan.mockReturnValue(new Promise(() => undefined));
    void dialog.scanSelected();
    held.resolve(null);
    await first;
    expect(dialog.isScanning).toBe(true);
  });

  it('cancelling without a scan does nothing', () => {
    const { dialog } = dialogWith();
    expect(() => dialog.cancelScan()).not.toThrow();
    expect(dialog.isScanning).toBe(false);
  });
});

describe('quick-jump pills', () => {
  it.each([
    ['Home', 'home'],
    ['Pictures', 'image'],
    ['Drive (C:)', 'hard-drive'],
    ['Root', 'hard-drive'],
    ['Downloads', 'folder'],
    ['Desktop', 'folder'],
    ['home', 'folder'],
  ])('%s gets the %s icon', (name, icon) => {
    expect(pillIcon(name)).toBe(icon);
  });

  it.each([
    ['/home/ann', '/home/ann', true],
    ['/home/ann', '/home/ann/', false],
    ['/home/ann', '/Home/ann', false],
    ['C:\\', 'C:\\', true],
    ['C:\\', 'c:\\', false],
  ])('root %s is active at %s: %s', (path, currentPath, active) => {
    expect(isActivePill({ name: 'x', path }, currentPath)).toBe(active);
  });
});
