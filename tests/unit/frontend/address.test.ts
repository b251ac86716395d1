import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AddressController,
  formatAddress,
  GONE_WITH_START_UP_SCAN,
  GONE_WITHOUT_START_UP_SCAN,
  parseAddress,
} from '../../../frontend/src/lib/address';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, scanOf } from './fakes';

type Scan = ReturnType<typeof scanOf>;

// The browser's session history for one page: entries of fragments and a position.
class FakeBrowser {
  entries: string[];
  position = 0;
  pushes = 0;
  replaces = 0;
  state: unknown = null;

  constructor(hash = '') {
    this.entries = [hash];
  }

  get hash(): string {
    return this.entries[this.position];
  }
  readonly pathname = '/';
  readonly search = '';

  pushState(_state: unknown, _unused: string, url?: string | URL | null): void {
    this.pushes += 1;
    this.entries = this.entries.slice(0, this.position + 1);
    this.entries.push(this.#fragment(url));
    this.position += 1;
  }

  replaceState(_state: unknown, _unused: string, url?: string | URL | null): void {
    this.replaces += 1;
    this.entries[this.position] = this.#fragment(url);
  }

  go(delta: number): void {
    this.position += delta;
  }

  #fragment(url?: string | URL | null): string {
    const text = String(url ?? '');
    const hash = text.indexOf('#');
    return hash < 0 ? '' : text.slice(hash);
  }
}

// Scans the fake server holds, by id; "initial" is the start-up scan.
function setUp(options: { hash?: string; held?: Scan[] } = {}) {
  const browser = new FakeBrowser(options.hash);
  const held = new Map((options.held ?? []).map((scan) => [scan.scan_id, scan]));
  const store = new SlideshowStore();
  const notices: string[] = [];
  const fetchScan = vi.fn(async (scanId: string) => held.get(scanId) ?? null);
  const controller = new AddressController<Scan>({
    store,
    fetchScan,
    fetchInitialScan: async () => held.get('initial') ?? null,
    notify: (text) => notices.push(text),
    location: browser,
    history: browser,
    followDelayMs: 100,
  });
  return { browser, store, notices, controller, held, fetchScan };
}

beforeEach(() => {
  installStorage();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the address form', () => {
  it.each([
    ['#/s/initial/0', { scanId: 'initial', index: 0 }],
    ['#/s/0b6e4a52-3c1d-4f7e-9a2b-5d8c1e7f3a90/41', { scanId: '0b6e4a52-3c1d-4f7e-9a2b-5d8c1e7f3a90', index: 41 }],
    ['#/s/a%2Fb%20c/7', { scanId: 'a/b c', index: 7 }],
  ])('reads %s', (hash, place) => {
    expect(parseAddress(hash)).toEqual(place);
  });

  it.each([
    '',
    '#',
    '#/s/',
    '#/s/initial',
    '#/s/initial/',
    '#/s//3',
    '#/s/initial/-1',
    '#/s/initial/01',
    '#/s/initial/1.5',
    '#/s/initial/1e3',
    '#/s/initial/3/more',
    '#/s/%E0%A4%A/1',
    '#/x/initial/1',
    '#/s/initial/99999999999999999999',
  ])('refuses %j', (hash) => {
    expect(parseAddress(hash)).toBeNull();
  });

  it.each(['initial', 'a/b', 'with space', 'hash#and%percent', 'ünï'])('writes %j so it reads back', (scanId) => {
    const address = formatAddress({ scanId, index: 12 });
    expect(address).toMatch(/^#\/s\/[^/#]+\/12$/);
    expect(parseAddress(address)).toEqual({ scanId, index: 12 });
  });
});

describe('opening the page', () => {
  it('without a place shows the start-up scan and names it in the address', async () => {
    const { browser, store, notices, controller } = setUp({ held: [scanOf(3, 'initial')] });
    await controller.restore();
    expect(store.scanId).toBe('initial');
    expect(store.currentIndex).toBe(0);
    expect(browser.entries).toEqual(['#/s/initial/0']);
    expect(browser.pushes).toBe(0);
    expect(notices).toEqual([]);
  });

  it('without a place or a start-up scan leaves the start screen alone', async () => {
    const { browser, store, notices, controller } = setUp();
    await controller.restore();
    expect(store.scanId).toBeNull();
    expect(store.showDirectoryModal).toBe(false);
    expect(browser.entries).toEqual(['']);
    expect(notices).toEqual([]);
  });

  it.each([
    ['a held scan at its item', '#/s/scan-2/4', 'scan-2', 4],
    ['the start-up scan at its item', '#/s/initial/2', 'initial', 2],
    ['an item past the end at the first', '#/s/scan-2/9', 'scan-2', 0],
  ])('shows %s', async (_name, hash, scanId, index) => {
    const { browser, store, notices, controller } = setUp({
      hash,
      held: [scanOf(3, 'initial'), scanOf(5, 'scan-2')],
    });
    await controller.restore();
    expect(store.scanId).toBe(scanId);
    expect(store.currentIndex).toBe(index);
    expect(store.isPlaying).toBe(true);
    expect(browser.entries).toEqual([`#/s/${scanId}/${index}`]);
    expect(notices).toEqual([]);
  });

  it('with a dropped scan shows the start-up scan and says why', async () => {
    const { browser, store, notices, controller } = setUp({
      hash: '#/s/dropped/4',
      held: [scanOf(3, 'initial')],
    });
    await controller.restore();
    expect(store.scanId).toBe('initial');
    expect(store.currentIndex).toBe(0);
    expect(store.showDirectoryModal).toBe(false);
    expect(notices).toEqual([GONE_WITH_START_UP_SCAN]);
    expect(browser.entries).toEqual(['#/s/initial/0']);
  });

  it.each([
    ['dropped', []],
    ['empty', [scanOf(0, 'scan-2'), scanOf(0, 'initial')]],
  ])('with a %s scan and no start-up scan opens the folder dialog', async (_name, held) => {
    const { browser, store, notices, controller } = setUp({ hash: '#/s/scan-2/1', held });
    await controller.restore();
    expect(store.scanId).toBeNull();
    expect(store.showDirectoryModal).toBe(true);
    expect(notices).toEqual([GONE_WITHOUT_START_UP_SCAN]);
    expect(browser.entries).toEqual(['']);
  });
});

describe('following the show', () => {
  it('rewrites the present entry once the steps pause', async () => {
    const { browser, store, controller } = setUp({ held: [scanOf(10, 'initial')] });
    await controller.restore();
    for (let step = 0; step < 5; step += 1) {
      store.next();
      controller.follow();
    }
    expect(browser.hash).toBe('#/s/initial/0');
    vi.advanceTimersByTime(100);
    expect(browser.entries).toEqual(['#/s/initial/5']);
    expect(browser.pushes).toBe(0);
    expect(browser.replaces).toBe(2);
  });

  it('gives a newly loaded scan an entry of its own, and back and forward return to each', async () => {
    const { browser, store, controller, held } = setUp({ held: [scanOf(10, 'initial')] });
    await controller.restore();
    store.goTo(6);
    controller.follow();
    vi.advanceTimersByTime(100);

    const chosen = scanOf(4, 'chosen');
    held.set('chosen', chosen);
    store.loadScan(chosen);
    controller.follow();
    vi.advanceTimersByTime(100);
    store.goTo(3);
    controller.follow();
    vi.advanceTimersByTime(100);
    expect(browser.entries).toEqual(['#/s/initial/6', '#/s/chosen/3']);

    browser.go(-1);
    await controller.restore();
    expect([store.scanId, store.currentIndex]).toEqual(['initial', 6]);
    browser.go(1);
    await controller.restore();
    expect([store.scanId, store.currentIndex]).toEqual(['chosen', 3]);
    expect(browser.entries).toEqual(['#/s/initial/6', '#/s/chosen/3']);
    expect(browser.pushes).toBe(1);
  });

  it('moving within the loaded scan asks the server nothing', async () => {
    const { browser, store, controller, fetchScan } = setUp({
      hash: '#/s/scan-2/1',
      held: [scanOf(5, 'scan-2')],
    });
    await controller.restore();
    browser.entries[0] = '#/s/scan-2/3';
    await controller.restore();
    expect(store.currentIndex).toBe(3);
    expect(fetchScan).toHaveBeenCalledTimes(1);
  });

  it('does not write a step made while a restore is on its way', async () => {
    const { browser, store, controller, held } = setUp({ held: [scanOf(10, 'initial')] });
    await controller.restore();
    store.goTo(2);
    controller.follow();
    vi.advanceTimersByTime(100);
    held.set('chosen', scanOf(4, 'chosen'));
    store.loadScan(held.get('chosen')!);
    controller.follow();
    vi.advanceTimersByTime(100);

    browser.go(-1);
    const back = controller.restore();
    // The page's own reactions to the change arrive before the scan does.
    controller.follow();
    vi.advanceTimersByTime(100);
    await back;
    expect(browser.entries).toEqual(['#/s/initial/2', '#/s/chosen/0']);
    expect(browser.position).toBe(0);
  });

  it('lets only the newest of overlapping restores apply', async () => {
    const { browser, store, controller, fetchScan } = setUp({
      held: [scanOf(3, 'slow'), scanOf(3, 'fast')],
    });
    let releaseSlow: () => void = () => {};
    fetchScan.mockImplementationOnce(
      (scanId) => new Promise((resolve) => (releaseSlow = () => resolve(scanOf(3, scanId)))),
    );
    browser.entries[0] = '#/s/slow/1';
    const first = controller.restore();
    browser.entries[0] = '#/s/fast/2';
    await controller.restore();
    releaseSlow();
    await first;
    expect([store.scanId, store.currentIndex]).toEqual(['fast', 2]);
    expect(browser.hash).toBe('#/s/fast/2');
  });
});
