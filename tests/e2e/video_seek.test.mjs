// A real browser plays an MP4 from the media endpoint and seeks to its middle, which only works
// when byte ranges are served correctly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, startServer } from './support.mjs';

const clipSeconds = 4;

let workDir;
let server;
let browser;

function makeClip(folder) {
  execFileSync('ffmpeg', [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'lavfi', '-i', `testsrc=duration=${clipSeconds}:size=160x120:rate=25`,
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-g', '25', '-movflags', '+faststart',
    join(folder, 'clip.mp4'),
  ]);
}

before(async () => {
  workDir = mkdtempSync(join(tmpdir(), 'glimmerdeck-video-'));
  const media = join(workDir, 'media');
  mkdirSync(media);
  makeClip(media);
  server = await startServer({ dir: media });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (workDir) rmSync(workDir, { recursive: true, force: true });
});

test('a video element plays the clip and goes on from its middle after a seek', async () => {
  const page = await browser.newPage();
  const mediaStatuses = [];
  page.on('response', (response) => {
    if (response.url().endsWith('/api/media/initial/0')) mediaStatuses.push(response.status());
  });
  // A page of the server's own origin; the element is added by hand so that only the endpoint
  // and the browser's media stack are under test.
  await page.goto(`${server.origin}/`);

  const outcome = await page.evaluate(async () => {
    const video = document.createElement('video');
    video.muted = true;
    video.preload = 'auto';
    document.body.append(video);
    const next = (name) =>
      new Promise((resolve, reject) => {
        video.addEventListener(name, resolve, { once: true });
        video.addEventListener('error', () => reject(new Error(`media error ${video.error?.code}`)), { once: true });
      });

    const metadata = next('loadedmetadata');
    video.src = '/api/media/initial/0';
    await metadata;
    await video.play();

    const middle = video.duration / 2;
    const seeked = next('seeked');
    video.currentTime = middle;
    await seeked;
    const afterSeek = video.currentTime;

    // Playback goes on from there only when the bytes for the middle really arrived.
    const deadline = performance.now() + 5000;
    while (video.currentTime < middle + 0.3 && performance.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { duration: video.duration, middle, afterSeek, later: video.currentTime };
  });

  assert.ok(Math.abs(outcome.duration - clipSeconds) < 0.2, `duration ${outcome.duration}`);
  assert.ok(Math.abs(outcome.afterSeek - outcome.middle) < 0.1, `landed at ${outcome.afterSeek}, not ${outcome.middle}`);
  assert.ok(outcome.later >= outcome.middle + 0.3, `stalled at ${outcome.later} after seeking to ${outcome.middle}`);
  assert.ok(mediaStatuses.includes(206), `media answers were ${mediaStatuses.join(', ')}, none partial`);
  await page.close();
});
