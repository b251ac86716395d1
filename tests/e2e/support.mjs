// Shared pieces of the browser tests: the real server binary, Debian's Chromium and fixtures.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { chromium } = require('playwright-core');

export const binary =
  process.env.GLIMMERDECK_BINARY ??
  fileURLToPath(new URL('../../build/glimmerdeck', import.meta.url));

export const screenshotDir =
  process.env.GLIMMERDECK_SCREENSHOT_DIR ??
  fileURLToPath(new URL('../../build/e2e-screenshots', import.meta.url));

// A server on every interface is still reached through loopback here.
const BANNER = /Glimmerdeck is running at: http:\/\/(?:127\.0\.0\.1|0\.0\.0\.0):(\d+)/;
// A benchmark's start-up scan of a huge folder may take longer than a test's.
const START_TIMEOUT_MS = Number(process.env.GLIMMERDECK_START_TIMEOUT_MS ?? 15_000);

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function startOnce(port, dir, env, extraArgs = []) {
  const args = ['--no-open', '--port', String(port), ...extraArgs];
  if (dir) args.push('--dir', dir);
  const child = spawn(binary, args, {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: env ? { ...process.env, ...env } : process.env,
  });
  let output = '';
  const watchers = new Set();
  const grow = (chunk) => {
    output += chunk;
    for (const watch of watchers) watch();
  };
  // Resolves with the first match of `pattern` in what the server printed, now or later.
  const waitForOutput = (pattern, timeoutMs = START_TIMEOUT_MS) =>
    new Promise((resolve, reject) => {
      const watch = () => {
        const match = pattern.exec(output);
        if (!match) return;
        watchers.delete(watch);
        clearTimeout(timer);
        resolve(match);
      };
      const timer = setTimeout(() => {
        watchers.delete(watch);
        reject(new Error(`no ${pattern} within ${timeoutMs} ms:\n${output}`));
      }, timeoutMs);
      watchers.add(watch);
      watch();
    });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no banner within ${START_TIMEOUT_MS} ms:\n${output}`));
    }, START_TIMEOUT_MS);
    const collect = (chunk) => {
      grow(chunk);
      const match = BANNER.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve({ child, origin: `http://127.0.0.1:${match[1]}`, output: () => output, waitForOutput });
      }
    };
    child.stdout.setEncoding('utf8').on('data', collect);
    child.stderr.setEncoding('utf8').on('data', grow);
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(Object.assign(new Error(`server exited with ${code}:\n${output}`), { code }));
    });
  });
}

// Starts the server on a free port and resolves once its banner is out. The port probe can
// race with another process, so a failed bind (exit status 1) is tried again on a new port.
// `env` adds to or overrides the server's environment (HOME picks its default folder); `args`
// adds command-line arguments (options, a PATH). `output()` is what the server printed so far;
// `waitForOutput(pattern)` waits for a line printed after the banner.
export async function startServer({ dir, env, args = [] } = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      const { child, origin, output, waitForOutput } = await startOnce(await freePort(), dir, env, args);
      return {
        origin,
        output,
        waitForOutput,
        async stop() {
          if (child.exitCode !== null || child.signalCode !== null) return;
          const exited = new Promise((resolve) => child.once('exit', resolve));
          child.kill('SIGTERM');
          await exited;
        },
      };
    } catch (error) {
      if (error.code !== 1 || attempt === 3) throw error;
    }
  }
}

// Playwright gives every launch a fresh temporary --user-data-dir of its own. `args` adds
// switches, such as an autoplay policy.
export function launchBrowser({ args = [] } = {}) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      ...args,
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// A purple 2 x 2 PNG: the server goes by extension, but real bytes keep a viewer honest.
export const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGNYEfodiBggFAA1ggfR2hhYyQAAAABJRU5ErkJggg==',
  'base64',
);

export function makeFolder(files = []) {
  const root = mkdtempSync(join(tmpdir(), 'glimmerdeck-e2e-'));
  for (const name of files) {
    const path = join(root, name);
    mkdirSync(join(path, '..'), { recursive: true });
    writeFileSync(path, TINY_PNG);
  }
  return { path: root, remove: () => rmSync(root, { recursive: true, force: true }) };
}

export function saveScreenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const path = join(screenshotDir, name);
  return page.screenshot({ path }).then(() => path);
}

export const SETTINGS_KEY = 'slideshow_settings';

export function storedSettings(page) {
  return page.evaluate((key) => localStorage.getItem(key), SETTINGS_KEY);
}

// Lets the page finish whatever the last response started before we look at it. An animation
// runs on the document's own timeline, which a paused page clock does not hold.
export function settle(page) {
  return page.evaluate(() =>
    document.documentElement.animate([], { duration: 50 }).finished.then(() => undefined),
  );
}

// Stops the page clock of every page of the context: the slide timer and the control bar's hide
// timer stand still until the test runs the clock on.
export async function pauseClock(context) {
  await context.clock.install();
  await context.clock.pauseAt(Date.now() + 1_000);
}

// Waits until every entrance or exit animation has run; endless ones (spinners) do not count.
export function animationsDone(page) {
  return page.waitForFunction(() =>
    document
      .getAnimations()
      .every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity),
  );
}
