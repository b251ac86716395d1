// Pure rules of the media viewer: the prefetch target, scrubber arithmetic and the texts.
import { renditionUrl } from './api';
import type { Box } from './renditionBox';
import type { MediaItem } from './types';

export const SEEK_STEP_SECONDS = 5;

// The next picture in list order (shuffle or not), as the stage will ask for it in `box`;
// videos are never prefetched, nor an item whose page has not arrived yet. Constant work.
export function nextImageUrl(
  scanId: string | null,
  total: number,
  currentIndex: number,
  itemAt: (index: number) => MediaItem | null,
  box: Box,
): string | null {
  if (scanId === null || total < 2) return null;
  const next = itemAt((currentIndex + 1) % total);
  return next?.kind === 'image' ? renditionUrl(scanId, next.id, box.width, box.height) : null;
}

function knownDuration(duration: number): number {
  return Number.isFinite(duration) && duration > 0 ? duration : 0;
}

export function scrubFillPercent(currentTime: number, duration: number): number {
  const total = knownDuration(duration);
  if (total === 0) return 0;
  return Math.min(100, Math.max(0, (currentTime / total) * 100));
}

// Where a click on the track seeks to; null while the duration is not known.
export function seekTimeForClick(
  pointerX: number,
  track: { left: number; width: number },
  duration: number,
): number | null {
  const total = knownDuration(duration);
  if (total === 0 || track.width <= 0) return null;
  const fraction = Math.min(1, Math.max(0, (pointerX - track.left) / track.width));
  return fraction * total;
}

// Where an arrow key on the focused track seeks to; null for other keys.
export function seekTimeForKey(key: string, position: number, duration: number): number | null {
  if (key === 'ArrowRight') return Math.min(knownDuration(duration), position + SEEK_STEP_SECONDS);
  if (key === 'ArrowLeft') return Math.max(0, position - SEEK_STEP_SECONDS);
  return null;
}

export function mediaErrorText(item: Pick<MediaItem, 'kind' | 'name'> | null): string {
  const name = item?.name ?? '';
  return item?.kind === 'image' ? `Failed to load image "${name}"` : `Failed to play video "${name}"`;
}
