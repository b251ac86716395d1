// Media fixtures for the browser tests: pictures of known size drawn here, broken files, and
// short MP4 clips made with ffmpeg at test time.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { linkSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { startServer } from './support.mjs';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// An RGB PNG of the given size: one colour, or noise (large files that take a while to load).
export function pngBytes({ width, height, rgb = [168, 85, 247], noise = false }) {
  const row = 1 + width * 3;
  const raw = noise ? randomBytes(row * height) : Buffer.alloc(row * height);
  for (let y = 0; y < height; y++) {
    raw[y * row] = 0;
    if (noise) continue;
    for (let x = 0; x < width; x++) raw.set(rgb, y * row + 1 + x * 3);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: noise ? 0 : 6 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function ffmpeg(args) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args]);
}

// A test-pattern JPEG (with a real JPEG decoder path in the browser).
export function writeJpeg(path, { width = 640, height = 360 } = {}) {
  mkdirSync(dirname(path), { recursive: true });
  ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${width}x${height}`, '-frames:v', '1', '-q:v', '3', path]);
}

// An H.264 + AAC clip with its index up front, so that a browser can start and seek at once.
export function writeClip(path, { seconds = 2, size = '320x180', videoBitrate = '300k' } = {}) {
  mkdirSync(dirname(path), { recursive: true });
  ffmpeg([
    '-f', 'lavfi', '-i', `testsrc2=duration=${seconds}:size=${size}:rate=25`,
    '-f', 'lavfi', '-i', `sine=frequency=440:duration=${seconds}`,
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-b:v', videoBitrate,
    '-g', '25', '-c:a', 'aac', '-b:a', '64k', '-shortest', '-movflags', '+faststart', path,
  ]);
}

// A folder built from a list of [relative path, writer] pairs. A writer is a Buffer, a string
// naming an earlier file to hard-link (large clips once, many names), or a function(path).
export function makeMediaFolder(entries) {
  const root = mkdtempSync(join(tmpdir(), 'glimmerdeck-media-'));
  for (const [name, content] of entries) {
    const path = join(root, name);
    mkdirSync(dirname(path), { recursive: true });
    if (typeof content === 'function') content(path);
    else if (typeof content === 'string') linkSync(join(root, content), path);
    else writeFileSync(path, content);
  }
  return { path: root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

export const BROKEN_PICTURE = Buffer.from('this is not a picture at all');
export const BROKEN_VIDEO = Buffer.from('this is not a video at all');

// Starts the server on a new media folder; both go when the test ends.
export async function serveMediaFolder(t, entries) {
  const folder = makeMediaFolder(entries);
  const server = await startServer({ dir: folder.path });
  t.after(async () => {
    await server.stop();
    folder.remove();
  });
  return server;
}
