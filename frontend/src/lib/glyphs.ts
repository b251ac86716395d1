// Line icons on a 24-unit grid, drawn with a 2-unit stroke and round ends. A part marked
// `filled` is painted with the text colour as well. Dots are zero-length strokes.

export interface GlyphPart {
  d: string;
  filled?: boolean;
}

const circle = (cx: number, cy: number, r: number): string =>
  `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0z`;

const roundedRect = (x: number, y: number, w: number, h: number, r: number): string =>
  `M${x + r} ${y}h${w - 2 * r}a${r} ${r} 0 0 1 ${r} ${r}v${h - 2 * r}a${r} ${r} 0 0 1 ${-r} ${r}` +
  `h${-(w - 2 * r)}a${r} ${r} 0 0 1 ${-r} ${-r}v${-(h - 2 * r)}a${r} ${r} 0 0 1 ${r} ${-r}z`;

const dot = (x: number, y: number): string => `M${x} ${y}h.01`;

const speaker: GlyphPart = { d: 'M3 9.5h3.5L12 5v14l-5.5-4.5H3z', filled: true };

export const GLYPHS: Readonly<Record<string, readonly GlyphPart[]>> = {
  play: [{ d: 'M7 4.5l12 7.5-12 7.5z', filled: true }],
  pause: [
    { d: roundedRect(6, 4.5, 3.5, 15, 1), filled: true },
    { d: roundedRect(14.5, 4.5, 3.5, 15, 1), filled: true },
  ],
  prev: [{ d: 'M18 5.5v13L8.5 12z', filled: true }, { d: 'M5.5 5.5v13' }],
  next: [{ d: 'M6 5.5v13l9.5-6.5z', filled: true }, { d: 'M18.5 5.5v13' }],
  skip: [{ d: 'M3.5 6v12l8-6z' }, { d: 'M12.5 6v12l8-6z' }],
  shuffle: [
    { d: 'M3 7h3c5 0 7 10 12 10h3' },
    { d: 'M18 14l3 3-3 3' },
    { d: 'M3 17h3c5 0 7-10 12-10h3' },
    { d: 'M18 4l3 3-3 3' },
  ],
  volume: [speaker, { d: 'M15.5 9a4 4 0 0 1 0 6' }, { d: 'M18.5 6a8 8 0 0 1 0 12' }],
  mute: [speaker, { d: 'M16 9.5l5 5' }, { d: 'M21 9.5l-5 5' }],
  maximize: [
    { d: 'M4 9V4h5' },
    { d: 'M15 4h5v5' },
    { d: 'M20 15v5h-5' },
    { d: 'M9 20H4v-5' },
  ],
  minimize: [
    { d: 'M14 10l7-7' },
    { d: 'M14 4.5V10h5.5' },
    { d: 'M10 14l-7 7' },
    { d: 'M10 19.5V14H4.5' },
  ],
  folder: [{ d: 'M3 6.5A1.5 1.5 0 0 1 4.5 5h4.2l2 2.5h8.8A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z' }],
  'folder-open': [
    { d: 'M3 18.5v-12A1.5 1.5 0 0 1 4.5 5h4.2l2 2.5h6.8A1.5 1.5 0 0 1 19 9v2' },
    { d: 'M3 18.5L6 11h16l-3 8.2a1.2 1.2 0 0 1-1.1.8H4.4a1.4 1.4 0 0 1-1.4-1.5z' },
  ],
  info: [{ d: circle(12, 12, 9.5) }, { d: 'M12 16.5v-5' }, { d: dot(12, 7.8) }],
  thumbnails: [
    { d: roundedRect(3.5, 3.5, 7, 7, 1.5) },
    { d: roundedRect(13.5, 3.5, 7, 7, 1.5) },
    { d: roundedRect(3.5, 13.5, 7, 7, 1.5) },
    { d: roundedRect(13.5, 13.5, 7, 7, 1.5) },
  ],
  spinner: [{ d: 'M12 3a9 9 0 1 0 9 9' }],
  'chevron-right': [{ d: 'M9.5 6l6 6-6 6' }],
  'arrow-up': [{ d: 'M12 19.5v-15' }, { d: 'M5.5 11L12 4.5l6.5 6.5' }],
  'hard-drive': [
    { d: roundedRect(2.5, 6, 19, 12, 2) },
    { d: 'M2.5 12.5h19' },
    { d: dot(6.5, 15.2) },
    { d: dot(9.5, 15.2) },
  ],
  home: [
    { d: 'M3 11.5L12 4l9 7.5' },
    { d: 'M5.5 9.5V20h13V9.5' },
    { d: 'M10 20v-5.5h4V20' },
  ],
  image: [
    { d: roundedRect(3, 4, 18, 16, 2) },
    { d: circle(8.5, 9, 1.5) },
    { d: 'M3.5 17.5l5-5 3.5 3.5 2.5-2.5 6 6' },
  ],
  video: [{ d: roundedRect(2.5, 6, 13, 12, 2) }, { d: 'M15.5 10.5l6-3.5v10l-6-3.5z' }],
  close: [{ d: 'M6 6l12 12' }, { d: 'M18 6L6 18' }],
  keyboard: [
    { d: roundedRect(2, 5, 20, 14, 2) },
    { d: dot(6, 9) },
    { d: dot(10, 9) },
    { d: dot(14, 9) },
    { d: dot(18, 9) },
    { d: dot(6, 12.5) },
    { d: dot(10, 12.5) },
    { d: dot(14, 12.5) },
    { d: dot(18, 12.5) },
    { d: 'M8 15.8h8' },
  ],
  clock: [{ d: circle(12, 12, 9.5) }, { d: 'M12 7v5l3.5 2' }],
  'alert-circle': [{ d: circle(12, 12, 9.5) }, { d: 'M12 7.5v5' }, { d: dot(12, 16.2) }],
};

export function glyph(name: string): readonly GlyphPart[] {
  return Object.hasOwn(GLYPHS, name) ? GLYPHS[name] : [];
}
