// Texts of the info card for the item on screen.
import { formatDuration } from './format';
import type { MediaItem } from './types';

export function indexText(currentIndex: number, total: number): string {
  return `${currentIndex + 1} / ${total}`;
}

export function typeText(item: Pick<MediaItem, 'kind' | 'extension'>): string {
  return `${item.kind.toUpperCase()} (${item.extension.toUpperCase()})`;
}

// Null while there is no line to show: pictures, and videos whose length is still unknown.
export function durationText(
  item: Pick<MediaItem, 'kind'>,
  currentTime: number,
  duration: number,
): string | null {
  if (item.kind !== 'video' || !(duration > 0)) return null;
  return `${formatDuration(currentTime)} / ${formatDuration(duration)}`;
}
