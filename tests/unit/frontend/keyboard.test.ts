import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { handleShortcutKey, type ShortcutContext } from '../../../frontend/src/lib/keyboard';
import { SlideshowStore } from '../../../frontend/src/lib/store.svelte';
import { installStorage, scanOf } from './fakes';

beforeEach(() => {
  installStorage();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

interface Page {
  store: SlideshowStore;
  shortcutsOpen: boolean;
  context: ShortcutContext;
}

function page(options: { media?: boolean } = {}): Page {
  const store = new SlideshowStore();
  if (options.media) store.loadScan(scanOf(3));
  const result: Page = {
    store,
    shortcutsOpen: false,
    context: {
      store,
      isShortcutsOpen: () => result.shortcutsOpen,
      setShortcutsOpen: (open) => (result.shortcutsOpen = open),
    },
  };
  return result;
}

function press(target: Page, key: string, eventTarget: unknown = { tagName: 'BODY' }) {
  const event = { key, target: eventTarget as EventTarget, preventDefault: vi.fn() };
  handleShortcutKey(event, target.context);
  return event;
}

const methodKeys: Array<[string, keyof SlideshowStore]> = [
  [' ', 'togglePlay'],
  ['ArrowRight', 'next'],
  ['ArrowLeft', 'previous'],
  ['s', 'toggleShuffle'],
  ['S', 'toggleShuffle'],
  ['f', 'toggleFullscreen'],
  ['F', 'toggleFullscreen'],
  ['o', 'openDirectoryModal'],
  ['O', 'openDirectoryModal'],
  ['b', 'openDirectoryModal'],
  ['B', 'openDirectoryModal'],
  ['m', 'toggleMute'],
  ['M', 'toggleMute'],
  ['i', 'toggleInfo'],
  ['I', 'toggleInfo'],
  ['t', 'toggleThumbnails'],
  ['T', 'toggleThumbnails'],
];

describe('the key map', () => {
  it.each(methodKeys)('%j calls %s and cancels the default', (key, method) => {
    const target = page({ media: true });
    const spy = vi.spyOn(target.store, method as 'next').mockImplementation(() => {});
    const event = press(target, key);
    expect(spy).toHaveBeenCalledOnce();
    expect(event.preventDefault).toHaveBeenCalledOnce();
  });

  it('"?" flips the shortcuts sheet', () => {
    const target = page();
    const first = press(target, '?');
    expect(target.shortcutsOpen).toBe(true);
    expect(first.preventDefault).toHaveBeenCalled();
    press(target, '?');
    expect(target.shortcutsOpen).toBe(false);
  });

  it.each(['Enter', 'ArrowUp', 'x', 'Shift', 'Control', 'F5', 'Tab', 'escape', 'Spacebar'])(
    '%j does nothing and keeps the default',
    (key) => {
      const target = page({ media: true });
      const event = press(target, key);
      expect(event.preventDefault).not.toHaveBeenCalled();
      expect(target.store.currentIndex).toBe(0);
      expect(target.store.isPlaying).toBe(true);
      expect(target.store.showDirectoryModal).toBe(false);
      expect(target.shortcutsOpen).toBe(false);
    },
  );

  it.each([
    ['a text field', { tagName: 'INPUT' }],
    ['a check box', { tagName: 'INPUT', type: 'checkbox' }],
    ['a text area', { tagName: 'TEXTAREA' }],
    ['an editable element', { tagName: 'DIV', isContentEditable: true }],
  ])('ignores presses in %s', (_label, eventTarget) => {
    const target = page({ media: true });
    for (const key of [' ', 'f', 'o', '?', 'ArrowRight', 'Escape']) {
      const event = press(target, key, eventTarget);
      expect(event.preventDefault).not.toHaveBeenCalled();
    }
    expect(target.store.isPlaying).toBe(true);
    expect(target.store.currentIndex).toBe(0);
    expect(target.store.showDirectoryModal).toBe(false);
    expect(target.shortcutsOpen).toBe(false);
  });

  it('acts on presses whose target is not an element', () => {
    const target = page({ media: true });
    press(target, 'ArrowRight', null);
    expect(target.store.currentIndex).toBe(1);
  });

  it('works without a scan: settings flip, navigation does nothing', () => {
    const target = page();
    press(target, 'T');
    press(target, 'i');
    press(target, 'ArrowRight');
    expect(target.store.showThumbnails).toBe(true);
    expect(target.store.showInfoOverlay).toBe(true);
    expect(target.store.currentIndex).toBe(0);
  });
});

describe('Escape closes the topmost thing only, and keeps the default', () => {
  const cases: Array<{
    label: string;
    media: boolean;
    sheet: boolean;
    drawer: boolean;
    dialog: boolean;
    after: { sheet: boolean; drawer: boolean; dialog: boolean };
  }> = [
    {
      label: 'the sheet before the drawer and the dialog',
      media: true, sheet: true, drawer: true, dialog: true,
      after: { sheet: false, drawer: true, dialog: true },
    },
    {
      label: 'the drawer before the dialog',
      media: true, sheet: false, drawer: true, dialog: true,
      after: { sheet: false, drawer: false, dialog: true },
    },
    {
      label: 'the dialog when media is loaded',
      media: true, sheet: false, drawer: false, dialog: true,
      after: { sheet: false, drawer: false, dialog: false },
    },
    {
      label: 'not the dialog without media',
      media: false, sheet: false, drawer: false, dialog: true,
      after: { sheet: false, drawer: false, dialog: true },
    },
    {
      label: 'not the drawer setting on the start screen, where no drawer shows',
      media: false, sheet: false, drawer: true, dialog: true,
      after: { sheet: false, drawer: true, dialog: true },
    },
    {
      label: 'nothing when nothing is open',
      media: true, sheet: false, drawer: false, dialog: false,
      after: { sheet: false, drawer: false, dialog: false },
    },
  ];

  it.each(cases)('$label', ({ media, sheet, drawer, dialog, after }) => {
    const target = page({ media });
    target.shortcutsOpen = sheet;
    target.store.showThumbnails = drawer;
    target.store.showDirectoryModal = dialog;
    const event = press(target, 'Escape');
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect({
      sheet: target.shortcutsOpen,
      drawer: target.store.showThumbnails,
      dialog: target.store.showDirectoryModal,
    }).toEqual(after);
  });

  it('hides the drawer without storing it, so it is back after a reload', () => {
    const target = page({ media: true });
    target.store.toggleThumbnails();
    press(target, 'Escape');
    expect(target.store.showThumbnails).toBe(false);
    expect(new SlideshowStore().showThumbnails).toBe(true);
  });
});
