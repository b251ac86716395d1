// The page without a start-up folder: black while it asks for the start-up scan, then the start
// screen, the shortcuts sheet and the keys that work without media.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  animationsDone,
  launchBrowser,
  saveScreenshot,
  SETTINGS_KEY,
  startServer,
  storedSettings,
} from './support.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// Each test gets its own context, so local storage starts empty.
async function openPage(t, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport });
  t.after(() => context.close());
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    // Without a start-up folder the server answers the start-up scan with 404, which the
    // browser logs by itself; the page must log nothing else.
    const expected404 = message.location().url.endsWith('/api/scans/initial');
    if (message.type() === 'error' && !expected404) problems.push(message.text());
  });
  t.after(() => assert.deepEqual(problems, [], 'the page reported errors'));
  return page;
}

async function openStartScreen(t, viewport) {
  const page = await openPage(t, viewport);
  await page.goto(server.origin);
  await page.locator('.empty-hero').waitFor();
  return page;
}

const sheet = (page) => page.getByRole('dialog', { name: 'Keyboard Shortcuts' });

test('the page stays black while the start-up scan is pending', async (t) => {
  const page = await openPage(t);
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route('**/api/scans/initial', async (route) => {
    await held;
    await route.continue();
  });
  const asked = page.waitForRequest('**/api/scans/initial');
  await page.goto(server.origin);
  await asked;

  const look = await page.evaluate(() => {
    const main = document.querySelector('#app > main.app-container');
    return {
      mainChildren: main?.children.length,
      background: main && getComputedStyle(main).backgroundColor,
      bodyBackground: getComputedStyle(document.body).backgroundColor,
      text: document.body.innerText.trim(),
    };
  });
  assert.deepEqual(look, {
    mainChildren: 0,
    background: 'rgb(0, 0, 0)',
    bodyBackground: 'rgb(0, 0, 0)',
    text: '',
  });

  release();
  await page.locator('.empty-hero').waitFor();
});

test('the start screen shows its texts and the page its head', async (t) => {
  const page = await openStartScreen(t);
  assert.equal(await page.title(), 'frontend');
  assert.equal(await page.locator('html').getAttribute('lang'), 'en');
  assert.equal(
    await page.locator('link[rel="icon"]').getAttribute('href'),
    '/favicon.svg',
  );

  const hero = page.locator('.empty-hero');
  assert.equal(await hero.locator('h1').innerText(), 'Glimmerdeck');
  assert.equal(
    await hero.locator('.hero-subtitle').innerText(),
    'A distraction-free, cinematic viewing experience for your photos and MP4 videos with smart shuffle and full controls.',
  );
  assert.equal(
    await page.getByRole('button', { name: 'Select a Directory' }).innerText(),
    'Select a Directory',
  );
  assert.equal(await hero.locator('.cta-tip').innerText(), 'or press O / B to browse');
  assert.deepEqual(await hero.locator('.cta-tip kbd').allInnerTexts(), ['O', 'B']);
  assert.equal(await hero.locator('.hero-icon-badge svg').count(), 2);

  const card = hero.locator('.shortcuts-card');
  assert.equal(
    await card.locator('.shortcuts-title').evaluate((title) => title.textContent.trim()),
    'Keyboard Shortcuts',
  );
  const items = await card
    .locator('.shortcut-item')
    .evaluateAll((rows) =>
      rows.map((row) => [row.querySelector('kbd').textContent, row.querySelector('span').textContent]),
    );
  assert.deepEqual(items, [
    ['Space', 'Play / Pause'],
    ['→', 'Next item'],
    ['←', 'Previous item'],
    ['S', 'Smart shuffle'],
    ['F', 'Fullscreen'],
    ['M', 'Mute / Unmute'],
    ['I', 'Media info'],
    ['T', 'Thumbnails'],
  ]);
});

test('the start screen lays out for wide and narrow windows', async (t) => {
  for (const { width, heading, columns } of [
    { width: 1280, heading: '42px', columns: 4 },
    { width: 600, heading: '32px', columns: 2 },
  ]) {
    const page = await openStartScreen(t, { width, height: 800 });
    const layout = await page.evaluate(() => {
      const grid = getComputedStyle(document.querySelector('.shortcuts-grid'));
      const html = document.documentElement;
      return {
        heading: getComputedStyle(document.querySelector('.empty-hero h1')).fontSize,
        columns: grid.gridTemplateColumns.split(' ').length,
        scrolls: html.scrollWidth > html.clientWidth || html.scrollHeight > html.clientHeight,
      };
    });
    assert.deepEqual(layout, { heading, columns, scrolls: false }, `at ${width} px`);
    // Wait for the entrance animation, then keep a picture to look at.
    await animationsDone(page);
    await saveScreenshot(page, `start-screen-${width}x800.png`);
  }
});

test('"?" opens the shortcuts sheet and closes it again', async (t) => {
  const page = await openStartScreen(t);
  await page.keyboard.press('?');
  const dialog = sheet(page);
  await dialog.waitFor();
  assert.equal(await dialog.getAttribute('aria-modal'), 'true');
  const rows = await dialog
    .locator('.shortcut-row')
    .evaluateAll((list) =>
      list.map((row) => [row.querySelector('kbd').textContent, row.querySelector('.desc').textContent]),
    );
  assert.deepEqual(rows, [
    ['Space', 'Toggle Play / Pause'],
    ['→', 'Next photo or video'],
    ['←', 'Previous photo or video (smart history in shuffle)'],
    ['S', 'Toggle smart shuffle mode'],
    ['F', 'Toggle fullscreen mode'],
    ['O or B', 'Open Directory selection browser'],
    ['M', 'Toggle audio mute (for MP4 videos)'],
    ['I', 'Toggle media information overlay'],
    ['T', 'Toggle thumbnail strip gallery'],
    ['Esc', 'Close dialogs or exit fullscreen'],
    ['?', 'Show / hide this shortcuts cheat sheet'],
  ]);
  await saveScreenshot(page, 'shortcuts-sheet-1280x800.png');

  await page.keyboard.press('?');
  await dialog.waitFor({ state: 'detached' });
});

test('the shortcuts sheet closes by Escape, the backdrop and its button, not by a click inside', async (t) => {
  const page = await openStartScreen(t);
  const dialog = sheet(page);
  const ways = [
    ['Escape', () => page.keyboard.press('Escape')],
    ['a click on the backdrop', () => page.mouse.click(5, 5)],
    ['the close button', () => dialog.getByRole('button', { name: 'Close' }).click()],
  ];
  for (const [label, close] of ways) {
    await page.keyboard.press('?');
    await dialog.waitFor();
    await dialog.locator('#shortcuts-title').click();
    await dialog.locator('.shortcut-row').first().click();
    assert.equal(await dialog.count(), 1, `a click inside the card closed it (${label})`);
    await close();
    await dialog.waitFor({ state: 'detached' });
  }
});

test('"T" and "I" on the start screen are stored although nothing shows them', async (t) => {
  const page = await openStartScreen(t);
  assert.equal(await storedSettings(page), null);

  await page.keyboard.press('T');
  await page.keyboard.press('i');
  assert.equal(
    await storedSettings(page),
    '{"intervalSeconds":5,"shuffle":false,"videoAutoAdvanceOnEnd":true,"isMuted":false,"showInfoOverlay":true,"showThumbnails":true}',
  );
  await page.keyboard.press('t');
  assert.deepEqual(JSON.parse(await storedSettings(page)), {
    intervalSeconds: 5,
    shuffle: false,
    videoAutoAdvanceOnEnd: true,
    isMuted: false,
    showInfoOverlay: true,
    showThumbnails: false,
  });
  // Still the start screen: the keys act on settings only.
  assert.equal(await page.locator('.empty-hero').count(), 1);
});

test('stored settings survive a reload; a damaged record loads as defaults', async (t) => {
  const page = await openStartScreen(t);
  await page.keyboard.press('s');
  await page.reload();
  await page.locator('.empty-hero').waitFor();
  await page.keyboard.press('m');
  assert.deepEqual(JSON.parse(await storedSettings(page)), {
    intervalSeconds: 5,
    shuffle: true,
    videoAutoAdvanceOnEnd: true,
    isMuted: true,
    showInfoOverlay: false,
    showThumbnails: false,
  });

  await page.evaluate((key) => localStorage.setItem(key, '{"shuffle":'), SETTINGS_KEY);
  await page.reload();
  await page.locator('.empty-hero').waitFor();
  await page.keyboard.press('i');
  assert.equal(JSON.parse(await storedSettings(page)).shuffle, false);
});

test('Ctrl+F toggles fullscreen like F, for the whole page', async (t) => {
  const page = await openStartScreen(t);
  const fullscreenElement = () =>
    page.evaluate(() => document.fullscreenElement?.tagName ?? null);

  await page.keyboard.press('Control+f');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal(await fullscreenElement(), 'HTML');

  await page.keyboard.press('F');
  await page.waitForFunction(() => document.fullscreenElement === null);
});

describe('typing into a field fires no shortcut', () => {
  for (const [label, markup] of [
    ['a text input', '<input id="field" type="text">'],
    ['a text area', '<textarea id="field"></textarea>'],
    ['an editable element', '<div id="field" contenteditable="true" style="min-height:1em"></div>'],
  ]) {
    test(label, async (t) => {
      const page = await openStartScreen(t);
      await page.evaluate((html) => {
        const holder = document.createElement('div');
        holder.style.cssText = 'position:fixed;top:0;left:0;z-index:5000';
        holder.innerHTML = html;
        document.body.append(holder);
      }, markup);
      const field = page.locator('#field');
      await field.focus();
      await page.keyboard.type('f t?i s');
      await page.keyboard.press('Escape');

      assert.equal(
        await field.evaluate((element) => ('value' in element ? element.value : element.textContent)),
        'f t?i s',
      );
      assert.equal(await sheet(page).count(), 0);
      assert.equal(await storedSettings(page), null);
    });
  }
});
