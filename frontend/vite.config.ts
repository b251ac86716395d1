/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The server embeds the build output file by file, so the build must yield exactly
// index.html, one script, one stylesheet and the two public SVG files.
export default defineConfig(({ mode }) => ({
  plugins: [svelte({ configFile: false })],
  // Tests need Svelte's client runtime, where effects run; the server one ignores them.
  resolve: mode === 'test' ? { conditions: ['browser'] } : undefined,
  build: {
    target: 'es2022',
    sourcemap: false,
    cssCodeSplit: false,
    // Anything imported as an asset goes into the script instead of its own file.
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  server: {
    // The logic tests live beside the C++ tests, outside this folder.
    fs: { allow: ['.', '../tests/unit/frontend'] },
    // During development the API lives on the real server.
    proxy: { '/api': 'http://127.0.0.1:3000' },
  },
  test: {
    dir: '../tests/unit/frontend',
    include: ['**/*.test.ts'],
    environment: './vitest-client-environment.ts',
  },
}));
