// Texts of the info card rows.
import { describe, expect, it } from 'vitest';
import { durationText, indexText, typeText } from '../../../frontend/src/lib/infoCard';

describe('info card texts', () => {
  it.each([
    [0, 1, '1 / 1'],
    [249, 400, '250 / 400'],
  ])('index %i of %i reads %s', (index, total, text) => {
    expect(indexText(index, total)).toBe(text);
  });

  it.each([
    ['image', 'jpg', 'IMAGE (JPG)'],
    ['video', 'mp4', 'VIDEO (MP4)'],
    ['image', 'JpEg', 'IMAGE (JPEG)'],
  ] as const)('%s with extension %s reads %s', (kind, extension, text) => {
    expect(typeText({ kind, extension })).toBe(text);
  });

  it.each([
    ['a picture', 'image', 3, 10, null],
    ['a video of unknown length', 'video', 0, 0, null],
    ['a video of NaN length', 'video', 0, Number.NaN, null],
    ['a video at its very start', 'video', 0, 83, '--:-- / 1:23'],
    ['a video playing', 'video', 65.9, 83, '1:05 / 1:23'],
    ['a long video', 'video', 3600, 7322, '60:00 / 122:02'],
  ] as const)('%s', (_label, kind, time, duration, text) => {
    expect(durationText({ kind }, time, duration)).toBe(text);
  });
});
