import type { SlideshowStore } from './store.svelte';

// The parts of the store that the shortcuts drive.
export type ShortcutStore = Pick<
  SlideshowStore,
  | 'togglePlay'
  | 'next'
  | 'previous'
  | 'toggleShuffle'
  | 'toggleFullscreen'
  | 'openDirectoryModal'
  | 'toggleMute'
  | 'toggleInfo'
  | 'toggleThumbnails'
  | 'closeDirectoryModal'
  | 'showThumbnails'
  | 'showDirectoryModal'
  | 'hasMedia'
>;

export interface ShortcutContext {
  store: ShortcutStore;
  isShortcutsOpen: () => boolean;
  setShortcutsOpen: (open: boolean) => void;
}

type Action = (context: ShortcutContext) => void;

const BINDINGS: ReadonlyArray<readonly [keys: readonly string[], action: Action]> = [
  [[' '], ({ store }) => store.togglePlay()],
  [['ArrowRight'], ({ store }) => store.next()],
  [['ArrowLeft'], ({ store }) => store.previous()],
  [['s', 'S'], ({ store }) => store.toggleShuffle()],
  [['f', 'F'], ({ store }) => void store.toggleFullscreen()],
  [['o', 'O', 'b', 'B'], ({ store }) => store.openDirectoryModal()],
  [['m', 'M'], ({ store }) => store.toggleMute()],
  [['i', 'I'], ({ store }) => store.toggleInfo()],
  [['t', 'T'], ({ store }) => store.toggleThumbnails()],
  [['?'], (context) => context.setShortcutsOpen(!context.isShortcutsOpen())],
];

const ACTIONS = new Map<string, Action>(
  BINDINGS.flatMap(([keys, action]) => keys.map((key) => [key, action] as const)),
);

// Escape closes the topmost thing that it may close, and only that.
function escape({ store, isShortcutsOpen, setShortcutsOpen }: ShortcutContext): void {
  if (isShortcutsOpen()) {
    setShortcutsOpen(false);
  } else if (store.showThumbnails && store.hasMedia) {
    // Not persisted: the drawer is back after a reload. On the start screen the drawer is not
    // shown, so Escape must not turn off a setting the user cannot see.
    store.showThumbnails = false;
  } else if (store.showDirectoryModal && store.hasMedia) {
    store.closeDirectoryModal();
  }
}

interface TargetLike {
  tagName?: string;
  isContentEditable?: boolean;
}

// Typing into a field must never fire a shortcut.
export function isTypingTarget(target: EventTarget | null): boolean {
  if (target === null || typeof target !== 'object') return false;
  const element = target as TargetLike;
  return (
    element.tagName === 'INPUT' || element.tagName === 'TEXTAREA' || element.isContentEditable === true
  );
}

// Modifier keys are deliberately not examined: Ctrl+F acts like F.
export function handleShortcutKey(
  event: Pick<KeyboardEvent, 'key' | 'target' | 'preventDefault'>,
  context: ShortcutContext,
): void {
  if (isTypingTarget(event.target)) return;
  if (event.key === 'Escape') {
    // The browser's own Escape handling (leaving fullscreen) must still happen.
    escape(context);
    return;
  }
  const action = ACTIONS.get(event.key);
  if (!action) return;
  event.preventDefault();
  action(context);
}
