import { describe, expect, it } from 'vitest';
import { isPointerHidden, type PointerState } from '../../../frontend/src/lib/pointer';

const hidden: PointerState = {
  isHudVisible: false,
  isPlaying: true,
  showDirectoryModal: false,
  showThumbnails: false,
  showShortcuts: false,
};

describe('the pointer', () => {
  it('hides while the show plays with the control bar gone and nothing open', () => {
    expect(isPointerHidden(hidden)).toBe(true);
  });

  it.each([
    ['the control bar is shown', { isHudVisible: true }],
    ['the show is paused', { isPlaying: false }],
    ['the directory dialog is open', { showDirectoryModal: true }],
    ['the drawer is shown', { showThumbnails: true }],
    ['the shortcuts sheet is open', { showShortcuts: true }],
  ])('stays when %s', (_label, change) => {
    expect(isPointerHidden({ ...hidden, ...change })).toBe(false);
  });
});
