// @vitest-environment node
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { build } from 'vite';

// The server embeds every file of the build output, so its exact shape is a contract.
const frontendDir = fileURLToPath(new URL('../../../frontend/', import.meta.url));
let outDir: string;

function filesBelow(dir: string): string[] {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => relative(dir, join(entry.parentPath, entry.name)))
    .sort();
}

// The stylesheet and the script, whatever order their hashes sort in.
function hashedAssets(): [string | undefined, string | undefined] {
  const assets = filesBelow(outDir).filter((file) => file.startsWith('assets/'));
  return [assets.find((file) => file.endsWith('.css')), assets.find((file) => file.endsWith('.js'))];
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'frontend-build-'));
  await build({
    root: frontendDir,
    configFile: join(frontendDir, 'vite.config.ts'),
    mode: 'production',
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true },
  });
}, 60_000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

describe('the build output', () => {
  it('is the page, one script, one stylesheet and the two SVG files', () => {
    const files = filesBelow(outDir);
    expect(files).toHaveLength(5);
    const [css, js] = hashedAssets();
    expect(css).toMatch(/^assets\/index-[\w-]+\.css$/);
    expect(js).toMatch(/^assets\/index-[\w-]+\.js$/);
    expect(files.filter((file) => !file.startsWith('assets/'))).toEqual(['favicon.svg', 'icons.svg', 'index.html']);
  });

  it('has a page that names both assets with crossorigin and mounts into one empty #app', () => {
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    const [css, js] = hashedAssets();
    expect(html).toContain(`<script type="module" crossorigin src="/${js}"></script>`);
    expect(html).toContain(`<link rel="stylesheet" crossorigin href="/${css}">`);
    expect(html).toContain('<html lang="en">');
    expect(html).toContain('<meta charset="UTF-8" />');
    expect(html).toContain('<link rel="icon" type="image/svg+xml" href="/favicon.svg" />');
    expect(html).toContain(
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
    );
    expect(html).toContain('<title>frontend</title>');
    expect(html.match(/<body>([\s\S]*)<\/body>/)?.[1].trim()).toBe('<div id="app"></div>');
  });

  it('ships the emblem at 48 x 46 and the sprite with its six symbols', () => {
    const favicon = readFileSync(join(outDir, 'favicon.svg'), 'utf8');
    expect(favicon).toMatch(/<svg[^>]*\swidth="48"[^>]*\sheight="46"/);
    const sprite = readFileSync(join(outDir, 'icons.svg'), 'utf8');
    const ids = [...sprite.matchAll(/<symbol id="([^"]+)"/g)].map((match) => match[1]);
    expect(ids.sort()).toEqual([
      'bluesky-icon',
      'discord-icon',
      'documentation-icon',
      'github-icon',
      'social-icon',
      'x-icon',
    ]);
  });
});
