// Starting, following and letting go of the viewer's video element.

export interface PlayableVideo {
  muted: boolean;
  play(): Promise<void>;
}

function isNotAllowed(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'NotAllowedError';
}

// Browsers may refuse sound without a user gesture: then the video plays muted and the caller
// is told so that it can offer to unmute. Other refusals (an aborted load) are ignored.
export async function playOrFallBackToMuted(
  video: PlayableVideo,
  onForcedMute: () => void,
): Promise<void> {
  try {
    await video.play();
  } catch (error) {
    if (!isNotAllowed(error)) return;
    video.muted = true;
    onForcedMute();
    await video.play().catch(() => undefined);
  }
}

export async function playIgnoringRefusal(video: PlayableVideo): Promise<void> {
  await video.play().catch(() => undefined);
}

// A media element keeps its connection and buffer until its source is taken away, even when
// it is no longer in the page.
export function releaseVideo(video: HTMLVideoElement): void {
  video.pause();
  video.removeAttribute('src');
  video.load();
}

// True once a picture element really shows the given source, not one it was asked for earlier.
export function showsSource(
  image: Pick<HTMLImageElement, 'complete' | 'getAttribute'>,
  url: string | null,
): boolean {
  return url !== null && image.complete && image.getAttribute('src') === url;
}
