import { describe, expect, it } from 'vitest';
import { buildBreadcrumbs, formatDuration, formatTime } from '../../../frontend/src/lib/format';

describe('formatTime and formatDuration', () => {
  const cases: Array<[number | null | undefined, string, string]> = [
    [0, '0:00', '--:--'],
    [undefined, '0:00', '--:--'],
    [null, '0:00', '--:--'],
    [Number.NaN, '0:00', '--:--'],
    [Number.POSITIVE_INFINITY, '0:00', '--:--'],
    [0.4, '0:00', '0:00'],
    [42.9, '0:42', '0:42'],
    [59, '0:59', '0:59'],
    [60, '1:00', '1:00'],
    [83, '1:23', '1:23'],
    [3725, '62:05', '62:05'],
  ];
  it.each(cases)('%s seconds read %s on the scrubber and %s on the card', (seconds, time, duration) => {
    expect(formatTime(seconds)).toBe(time);
    expect(formatDuration(seconds)).toBe(duration);
  });
});

describe('buildBreadcrumbs', () => {
  const crumbs = (path: string) => buildBreadcrumbs(path).map(({ label, fullPath: full }) => `${label}=${full}`);

  it.each([
    ['', []],
    ['/', ['Root (/)=/']],
    ['/home/me', ['Root (/)=/', 'home=/home', 'me=/home/me']],
    ['/home//me/', ['Root (/)=/', 'home=/home', 'me=/home/me']],
    ['C:\\Users\\me', ['C:\\=C:\\', 'Users=C:\\Users', 'me=C:\\Users\\me']],
    ['c:/photos/2020', ['c:\\=c:\\', 'photos=c:\\photos', '2020=c:\\photos\\2020']],
    ['D:\\', ['D:\\=D:\\']],
    ['C:', ['Root (/)=/', 'C:=/C:']],
    // Outside drive paths a backslash belongs to the folder's name.
    ['/home/me/C:\\Windows', ['Root (/)=/', 'home=/home', 'me=/home/me', 'C:\\Windows=/home/me/C:\\Windows']],
    ['/photos/a\\b\\', ['Root (/)=/', 'photos=/photos', 'a\\b\\=/photos/a\\b\\']],
    ['\\server\\share', ['Root (/)=/', '\\server\\share=/\\server\\share']],
    ['C:\\My/Mixed\\Path', ['C:\\=C:\\', 'My=C:\\My', 'Mixed=C:\\My\\Mixed', 'Path=C:\\My\\Mixed\\Path']],
  ])('%j', (path, expected) => {
    expect(crumbs(path)).toEqual(expected);
  });
});
