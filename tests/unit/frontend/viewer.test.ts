import { describe, expect, it, vi } from 'vitest';
import type { MediaItem } from '../../../frontend/src/lib/types';
import {
  playOrFallBackToMuted,
  showsSource,
  type PlayableVideo,
} from '../../../frontend/src/lib/videoPlayback';
import {
  mediaErrorText,
  nextImageUrl,
  scrubFillPercent,
  seekTimeForClick,
  seekTimeForKey,
} from '../../../frontend/src/lib/viewer';

function item(id: number, kind: 'image' | 'video', name = `item${id}`): MediaItem {
  return { id, name, relative_path: name, kind, extension: kind === 'image' ? 'jpg' : 'mp4' };
}

describe('the prefetch target', () => {
  const items = [item(0, 'image'), item(1, 'video'), item(2, 'image')];
  const box = { width: 1920, height: 1280 };

  it.each([
    ['the next picture in list order, in the box given', 'scan', items, 1, '/api/image/scan/2?w=1920&h=1280'],
    ['wraps to the first after the last', 'scan', items, 2, '/api/image/scan/0?w=1920&h=1280'],
    ['never a video', 'scan', items, 0, null],
    ['nothing with one item', 'scan', [item(0, 'image')], 0, null],
    ['nothing without a scan', null, items, 1, null],
    ['encodes the scan id', 'a b', items, 1, '/api/image/a%20b/2?w=1920&h=1280'],
  ])('%s', (_label, scanId, list, index, expected) => {
    const itemAt = (at: number) => list[at] ?? null;
    expect(nextImageUrl(scanId, list.length, index, itemAt, box)).toBe(expected);
  });

  it('is nothing while the next item has not arrived', () => {
    expect(nextImageUrl('scan', 1000, 199, () => null, box)).toBeNull();
  });
});

describe('the scrubber', () => {
  it.each([
    [42, 59, 42 / 59 * 100],
    [0, 0, 0],
    [3, Number.NaN, 0],
    [10, Number.POSITIVE_INFINITY, 0],
    [70, 60, 100],
  ])('%s of %s seconds fills %s percent', (time, duration, percent) => {
    expect(scrubFillPercent(time, duration)).toBeCloseTo(percent);
  });

  const track = { left: 100, width: 200 };
  it.each([
    ['the middle', 200, 60, 30],
    ['left of the track clamps to 0', 50, 60, 0],
    ['right of the track clamps to the end', 400, 60, 60],
    ['an unknown duration does nothing', 200, Number.NaN, null],
    ['a zero duration does nothing', 200, 0, null],
  ])('a click at %s', (_label, x, duration, expected) => {
    expect(seekTimeForClick(x, track, duration)).toBe(expected);
  });

  it.each([
    ['ArrowRight', 10, 60, 15],
    ['ArrowRight', 58, 60, 60],
    ['ArrowRight', 3, Number.NaN, 0],
    ['ArrowLeft', 10, 60, 5],
    ['ArrowLeft', 3, 60, 0],
    ['Enter', 10, 60, null],
  ])('%s at %s of %s seeks to %s', (key, position, duration, expected) => {
    expect(seekTimeForKey(key, position, duration)).toBe(expected);
  });
});

describe('the error text', () => {
  it.each([
    [item(0, 'image', 'a.jpg'), 'Failed to load image "a.jpg"'],
    [item(0, 'video', 'b.mp4'), 'Failed to play video "b.mp4"'],
    [{ kind: 'image' as const, name: undefined as unknown as string }, 'Failed to load image ""'],
  ])('%j', (shown, text) => {
    expect(mediaErrorText(shown)).toBe(text);
  });
});

function refusal(name: string): Error {
  return Object.assign(new Error(name), { name });
}

function fakeVideo(outcomes: Array<Error | null>): PlayableVideo & { calls: number } {
  const video = {
    muted: false,
    calls: 0,
    play() {
      const outcome = outcomes[video.calls++] ?? null;
      return outcome ? Promise.reject(outcome) : Promise.resolve();
    },
  };
  return video;
}

describe('starting a video', () => {
  it('plays with sound when allowed', async () => {
    const video = fakeVideo([null]);
    const onForcedMute = vi.fn();
    await playOrFallBackToMuted(video, onForcedMute);
    expect([video.muted, video.calls, onForcedMute.mock.calls.length]).toEqual([false, 1, 0]);
  });

  it.each([
    ['and the muted play succeeds', [refusal('NotAllowedError'), null]],
    ['and ignores a second refusal', [refusal('NotAllowedError'), refusal('NotAllowedError')]],
  ])('mutes and plays again when sound is refused, %s', async (_label, outcomes) => {
    const video = fakeVideo(outcomes);
    const onForcedMute = vi.fn();
    await playOrFallBackToMuted(video, onForcedMute);
    expect([video.muted, video.calls, onForcedMute.mock.calls.length]).toEqual([true, 2, 1]);
  });

  it('ignores refusals of any other kind', async () => {
    const video = fakeVideo([refusal('AbortError')]);
    const onForcedMute = vi.fn();
    await playOrFallBackToMuted(video, onForcedMute);
    expect([video.muted, video.calls, onForcedMute.mock.calls.length]).toEqual([false, 1, 0]);
  });
});

describe('whether a picture element shows the current source', () => {
  const image = (complete: boolean, src: string) => ({
    complete,
    getAttribute: (name: string) => (name === 'src' ? src : null),
  });

  it.each([
    ['the current source, loaded', image(true, '/m/2'), '/m/2', true],
    ['the current source still loading (an earlier one answered)', image(false, '/m/2'), '/m/2', false],
    ['another source', image(true, '/m/1'), '/m/2', false],
    ['no current source', image(true, '/m/1'), null, false],
  ])('%s', (_label, element, url, expected) => {
    expect(showsSource(element, url)).toBe(expected);
  });
});
