export interface PointerState {
  isHudVisible: boolean;
  isPlaying: boolean;
  showDirectoryModal: boolean;
  showThumbnails: boolean;
  showShortcuts: boolean;
}

// The pointer leaves with the control bar, but only while the show plays and nothing that
// needs a pointer is open.
export function isPointerHidden(state: PointerState): boolean {
  return (
    !state.isHudVisible &&
    state.isPlaying &&
    !state.showDirectoryModal &&
    !state.showThumbnails &&
    !state.showShortcuts
  );
}
