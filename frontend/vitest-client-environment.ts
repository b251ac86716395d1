import type { Environment } from 'vitest/environments';

// Node globals, but modules transformed as for the browser: Svelte's server build would turn
// every effect into a no-op, and the store's reactivity could not be observed.
export default {
  name: 'node-client',
  viteEnvironment: 'client',
  setup() {
    return { teardown() {} };
  },
} satisfies Environment;
