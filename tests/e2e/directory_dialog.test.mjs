// The folder dialog against the real server: where it opens, browsing, its failures, scanning
// into a new slideshow and dismissing, over the start screen and over a slideshow.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, launchBrowser, saveScreenshot, settle, SETTINGS_KEY, startServer } from './support.mjs';
import {
  directoryDialog,
  drawer,
  holdRequests,
  infoValue,
  makeTree,
  openPage,
  waitForIndex,
} from './panels_support.mjs';

let home;
let browser;

before(async () => {
  home = makeTree([
    'Pictures/Holidays/2020/summer/beach.jpg',
    'Pictures/Family/',
    'Pictures/Empty/notes.txt',
    'Downloads/',
    'media/p1.jpg',
    'media/p2.jpg',
    'media/clip.mp4',
    'media/more/x.jpg',
  ]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  home?.remove();
});

const field = (page) => directoryDialog(page).locator('.input-bar input[type="text"]');
const browseButton = (page) => directoryDialog(page).getByRole('button', { name: 'Browse' });
const mainButton = (page) => directoryDialog(page).locator('.btn-primary');

// Every finished listing writes the server's form of the folder into the field.
async function waitForFolder(page, path) {
  await page.waitForFunction(
    (expected) => {
      const input = document.querySelector('.modal-card .input-bar input');
      return input?.value === expected && !document.querySelector('.loading-state');
    },
    path,
  );
}

async function browseTo(page, path) {
  await field(page).fill(path);
  await field(page).press('Enter');
  await waitForFolder(page, path);
}

function folderNames(page) {
  return directoryDialog(page).locator('.dir-name').allInnerTexts();
}

function pills(page) {
  return directoryDialog(page)
    .locator('.shortcut-pill')
    .evaluateAll((list) => list.map((pill) => [pill.textContent.trim(), pill.classList.contains('active')]));
}

describe('over the start screen', () => {
  let server;

  before(async () => {
    // A final separator on HOME makes the Home shortcut differ from the folder it names.
    server = await startServer({ env: { HOME: `${home.path}/` } });
  });

  after(() => server?.stop());

  async function openDialog(t, options) {
    const page = await openPage(browser, t, options);
    // Over the start screen nothing steps by itself; the dialog polls its scan on real time.
    await page.clock.resume();
    await page.goto(server.origin);
    await page.locator('.empty-hero').waitFor();
    const listing = page.waitForRequest((request) => request.url().includes('/api/browse'));
    await page.keyboard.press('o');
    const request = await listing;
    await waitForFolder(page, `${home.path}/Pictures`);
    return { page, request };
  }

  test('the first opening lists the server default folder without sending a path', async (t) => {
    const { page, request } = await openDialog(t);
    assert.equal(new URL(request.url()).pathname + new URL(request.url()).search, '/api/browse');
    const dialog = directoryDialog(page);
    assert.equal(await dialog.locator('#modal-title').innerText(), 'Select Directory');
    assert.equal(
      await dialog.locator('.modal-sub').innerText(),
      'Browse folders on your system to view pictures & videos',
    );
    assert.deepEqual(await folderNames(page), ['Empty', 'Family', 'Holidays']);
    assert.equal(
      await dialog.locator('.dir-item').first().getAttribute('title'),
      `${home.path}/Pictures/Empty`,
    );
    assert.equal(await dialog.locator('.shortcuts-label').innerText(), 'QUICK JUMP:');
    assert.equal(await field(page).getAttribute('placeholder'), '/path/to/photos or C:\\Pictures');
    assert.equal(await mainButton(page).innerText(), 'Select & Scan Directory');
    assert.equal(await mainButton(page).isEnabled(), true);
    assert.equal(
      await dialog.locator('.checkbox-label').innerText(),
      'Include subfolders (Recursive scan)',
    );
    assert.equal(await dialog.getByRole('checkbox').isChecked(), true);
  });

  test('a pill is active only when its path is exactly the folder shown', async (t) => {
    const { page } = await openDialog(t);
    const titles = await directoryDialog(page)
      .locator('.shortcut-pill')
      .evaluateAll((list) => list.map((pill) => pill.title));
    assert.deepEqual(titles, [`${home.path}/`, `${home.path}/Pictures`, `${home.path}/Downloads`]);
    assert.deepEqual(await pills(page), [
      ['Home', false],
      ['Pictures', true],
      ['Downloads', false],
    ]);

    // Home names "<home>/" but the server shows "<home>": not the same text.
    await directoryDialog(page).locator('.shortcut-pill', { hasText: 'Home' }).click();
    await waitForFolder(page, home.path);
    assert.deepEqual(await pills(page), [
      ['Home', false],
      ['Pictures', false],
      ['Downloads', false],
    ]);

    await directoryDialog(page).locator('.shortcut-pill', { hasText: 'Downloads' }).click();
    await waitForFolder(page, `${home.path}/Downloads`);
    assert.deepEqual(await pills(page), [
      ['Home', false],
      ['Pictures', false],
      ['Downloads', true],
    ]);
    // An empty folder shows the empty state.
    const empty = directoryDialog(page).locator('.empty-subdirs');
    assert.deepEqual(
      [await empty.locator('p').innerText(), await empty.locator('.hint').innerText()],
      ['No subdirectories here.', 'Click "Scan Directory" below to scan this folder.'],
    );
  });

  test('without a slideshow the dialog has no close button or Cancel and stays open', async (t) => {
    const { page } = await openDialog(t);
    const dialog = directoryDialog(page);
    assert.equal(await dialog.locator('.close-btn').count(), 0);
    assert.equal(await dialog.locator('.btn-cancel').count(), 0);
    await page.keyboard.press('Escape');
    await field(page).focus();
    await field(page).press('Escape');
    await page.mouse.click(5, 5);
    await settle(page);
    assert.equal(await dialog.count(), 1);
  });

  test('a blank path disables Browse, and Enter in it lists the default folder', async (t) => {
    const { page } = await openDialog(t);
    await browseTo(page, `${home.path}/Downloads`);
    assert.equal(await browseButton(page).isEnabled(), true);
    for (const blank of ['', '   ']) {
      await field(page).fill(blank);
      assert.equal(await browseButton(page).isDisabled(), true, `Browse with ${JSON.stringify(blank)}`);
    }
    await field(page).fill('');
    const listing = page.waitForRequest((request) => request.url().includes('/api/browse'));
    await field(page).press('Enter');
    assert.equal(new URL((await listing).url()).search, '');
    await waitForFolder(page, `${home.path}/Pictures`);
  });

  test('breadcrumbs, Up and the top folder', async (t) => {
    const { page } = await openDialog(t);
    const nested = `${home.path}/Pictures/Holidays/2020/summer`;
    await field(page).fill(nested);
    await browseButton(page).click();
    await waitForFolder(page, nested);

    const dialog = directoryDialog(page);
    const crumbs = await dialog
      .locator('.crumb-link')
      .evaluateAll((list) => list.map((crumb) => [crumb.textContent.trim(), crumb.classList.contains('current')]));
    const segments = nested.split('/').filter(Boolean);
    assert.deepEqual(
      crumbs,
      [['Root (/)', false], ...segments.map((segment, i) => [segment, i === segments.length - 1])],
    );
    assert.equal(await dialog.locator('.crumb-sep').count(), segments.length);

    await dialog.locator('.crumb-link', { hasText: 'Holidays' }).click();
    await waitForFolder(page, `${home.path}/Pictures/Holidays`);
    const up = dialog.locator('.up-btn');
    assert.equal(await up.getAttribute('title'), 'Go to parent directory');
    assert.equal(await up.innerText(), 'Up');
    await up.click();
    await waitForFolder(page, `${home.path}/Pictures`);

    await browseTo(page, '/');
    assert.equal(await dialog.locator('.up-btn').count(), 0);
    assert.deepEqual(await dialog.locator('.crumb-link').allInnerTexts(), ['Root (/)']);
  });

  test('a refused listing shows the server text and keeps the listing and the typed text', async (t) => {
    const { page } = await openDialog(t, { expectedErrors: ['/api/browse'] });
    const banner = directoryDialog(page).locator('.error-banner');
    for (const [typed, message] of [
      ['/no/such/folder', /^Invalid path: .+/],
      [`${home.path}/media/p1.jpg`, /^Path is not a directory$/],
    ]) {
      await field(page).fill(typed);
      await field(page).press('Enter');
      await banner.waitFor();
      assert.match(await banner.innerText(), message);
      assert.equal(await field(page).inputValue(), typed);
      assert.deepEqual(await folderNames(page), ['Empty', 'Family', 'Holidays']);
    }
    // The next listing clears the banner.
    await directoryDialog(page).locator('.dir-item', { hasText: 'Family' }).click();
    await waitForFolder(page, `${home.path}/Pictures/Family`);
    assert.equal(await banner.count(), 0);
  });

  test('a scan that finds nothing names the folder as the server resolved it', async (t) => {
    const { page } = await openDialog(t);
    await field(page).fill(`${home.path}/Pictures/./Empty/`);
    await mainButton(page).click();
    const banner = directoryDialog(page).locator('.error-banner');
    await banner.waitFor();
    assert.equal(
      await banner.innerText(),
      `No supported images or MP4 videos found in "${home.path}/Pictures/Empty". ` +
        'Try checking "Include subfolders" or pick another folder.',
    );
    assert.equal(await directoryDialog(page).count(), 1);
    assert.equal(await page.locator('.empty-hero').count(), 1);
    assert.equal(await mainButton(page).isEnabled(), true);
  });

  test('a typed path is scanned without Browse, with the recursive choice', async (t) => {
    const { page } = await openDialog(t);
    await field(page).fill(`${home.path}/media`);
    await directoryDialog(page).getByRole('checkbox').uncheck();
    const scan = page.waitForRequest((request) => request.url().endsWith('/api/scan-jobs'));
    await mainButton(page).click();
    const request = await scan;
    assert.equal(request.method(), 'POST');
    assert.equal(request.headers()['content-type'], 'application/json');
    assert.equal(request.postData(), JSON.stringify({ path: `${home.path}/media`, recursive: false }));
    await directoryDialog(page).waitFor({ state: 'detached' });
    await page.locator('.empty-hero').waitFor({ state: 'detached' });
    await page.keyboard.press('i');
    await waitForIndex(page, '1 / 3');
  });

  test('a folder whose name ends with a space is scanned under its own name', async (t) => {
    const odd = makeTree(['trail /t.jpg', 'trail.jpg']);
    t.after(() => odd.remove());
    const { page } = await openDialog(t);
    await field(page).fill(`${odd.path}/trail `);
    const scan = page.waitForRequest((request) => request.method() === 'POST' && request.url().endsWith('/api/scan-jobs'));
    await mainButton(page).click();
    assert.equal(JSON.parse((await scan).postData()).path, `${odd.path}/trail `);
    await directoryDialog(page).waitFor({ state: 'detached' });
    await page.keyboard.press('i');
    await waitForIndex(page, '1 / 1');
    assert.equal(await infoValue(page, 'Name:').innerText(), 't.jpg');
  });

  test('backslashes split breadcrumbs only in drive paths', async (t) => {
    // "C:" beside "C:\Windows" is the folder a split crumb would wrongly lead to.
    const odd = makeTree(['C:/', 'C:\\Windows/inner/', 'back\\slash\\/inner/']);
    t.after(() => odd.remove());
    const { page } = await openDialog(t);
    const dialog = directoryDialog(page);
    const crumbs = () => dialog.locator('.crumb-link').allInnerTexts();
    const above = ['Root (/)', ...odd.path.split('/').filter(Boolean)];

    for (const name of ['C:\\Windows', 'back\\slash\\']) {
      await browseTo(page, `${odd.path}/${name}/inner`);
      assert.deepEqual(await crumbs(), [...above, name, 'inner']);
      await dialog.locator('.crumb-link', { hasText: name }).click();
      await waitForFolder(page, `${odd.path}/${name}`);
      assert.deepEqual(await folderNames(page), ['inner']);
    }
  });

  test('two listings in flight: the answer that arrives last wins', async (t) => {
    const { page } = await openDialog(t);
    const gate = await holdRequests(page, (url) => url.pathname === '/api/browse' && url.search !== '');
    const dialog = directoryDialog(page);
    await dialog.locator('.shortcut-pill', { hasText: 'Home' }).click();
    await dialog.locator('.loading-state').waitFor();
    assert.equal(await dialog.locator('.loading-state').innerText(), 'Reading directory...');
    assert.equal(await mainButton(page).isDisabled(), true);
    // Pills stay usable while a listing loads.
    await dialog.locator('.shortcut-pill', { hasText: 'Downloads' }).click();
    await gate.arrived(2);

    gate.held[1].release();
    await waitForFolder(page, `${home.path}/Downloads`);
    gate.held[0].release();
    await waitForFolder(page, home.path);
    assert.deepEqual(await folderNames(page), ['Downloads', 'media', 'Pictures']);
  });

  test('the dialog lays out over the start screen at wide and narrow sizes', async (t) => {
    for (const width of [1280, 700]) {
      const { page } = await openDialog(t, { viewport: { width, height: 800 } });
      const fits = await page.evaluate(() => {
        const card = document.querySelector('.modal-card').getBoundingClientRect();
        return card.left >= 0 && card.right <= window.innerWidth && card.bottom <= window.innerHeight;
      });
      assert.equal(fits, true, `the card fits at ${width} px`);
      await animationsDone(page);
      await saveScreenshot(page, `dialog-start-${width}x800.png`);
    }
  });
});

describe('over a slideshow', () => {
  let server;
  const mediaRoot = () => `${home.path}/media`;

  before(async () => {
    server = await startServer({ dir: `${home.path}/media`, env: { HOME: `${home.path}/` } });
  });

  after(() => server?.stop());

  // The slideshow of the start-up scan, with its info card shown to watch the store.
  async function openSlideshow(t, options) {
    const page = await openPage(browser, t, options);
    // The dialog polls its scan on the page's own timers, so they run; a long interval keeps
    // the show behind it on its first item.
    await page.addInitScript(
      (key) => localStorage.setItem(key, JSON.stringify({ intervalSeconds: 300 })),
      SETTINGS_KEY,
    );
    await page.clock.resume();
    await page.goto(server.origin);
    await page.keyboard.press('i');
    await waitForIndex(page, '1 / 4');
    return page;
  }

  async function openDialog(page, expectedFolder) {
    const listing = page.waitForRequest((request) => request.url().includes('/api/browse'));
    await page.keyboard.press('o');
    const request = await listing;
    await waitForFolder(page, expectedFolder);
    return request;
  }

  test('it opens at the scanned folder, then at the folder last shown', async (t) => {
    const page = await openSlideshow(t);
    const first = await openDialog(page, mediaRoot());
    assert.equal(new URL(first.url()).searchParams.get('path'), mediaRoot());
    assert.deepEqual(await folderNames(page), ['more']);

    await directoryDialog(page).locator('.dir-item', { hasText: 'more' }).click();
    await waitForFolder(page, `${mediaRoot()}/more`);
    await directoryDialog(page).getByRole('button', { name: 'Cancel' }).click();
    await directoryDialog(page).waitFor({ state: 'detached' });

    const again = await openDialog(page, `${mediaRoot()}/more`);
    assert.equal(new URL(again.url()).searchParams.get('path'), `${mediaRoot()}/more`);
  });

  test('close button, Cancel, backdrop and Escape dismiss it; a click inside does not', async (t) => {
    const page = await openSlideshow(t);
    const dialog = directoryDialog(page);
    const ways = [
      ['the close button', () => dialog.getByRole('button', { name: 'Close' }).click()],
      ['Cancel', () => dialog.getByRole('button', { name: 'Cancel' }).click()],
      ['a click on the backdrop', () => page.mouse.click(5, 5)],
      ['Escape', () => page.keyboard.press('Escape')],
      ['Escape in the path field', () => field(page).press('Escape')],
    ];
    for (const [label, dismiss] of ways) {
      await openDialog(page, mediaRoot());
      await dialog.locator('#modal-title').click();
      await dialog.locator('.modal-footer').click({ position: { x: 2, y: 2 } });
      assert.equal(await dialog.count(), 1, `a click inside closed it (${label})`);
      await dismiss();
      await dialog.waitFor({ state: 'detached' });
    }
  });

  test('Escape with the drawer open closes the dialog and hides the drawer on the same press', async (t) => {
    const page = await openSlideshow(t);
    await page.keyboard.press('t');
    await drawer(page).waitFor();
    await openDialog(page, mediaRoot());
    await page.keyboard.press('Escape');
    await directoryDialog(page).waitFor({ state: 'detached' });
    await drawer(page).waitFor({ state: 'detached' });
  });

  test('a successful scan replaces the slideshow and closes the dialog', async (t) => {
    const page = await openSlideshow(t);
    assert.equal(await infoValue(page, 'Name:').innerText(), 'clip.mp4');
    await openDialog(page, mediaRoot());
    await directoryDialog(page).locator('.dir-item', { hasText: 'more' }).click();
    await waitForFolder(page, `${mediaRoot()}/more`);
    await mainButton(page).click();
    await directoryDialog(page).waitFor({ state: 'detached' });
    await waitForIndex(page, '1 / 1');
    assert.equal(await infoValue(page, 'Name:').innerText(), 'x.jpg');
    await page.keyboard.press('t');
    assert.equal(await drawer(page).locator('.drawer-title').innerText(), 'MEDIA GALLERY (1 ITEMS)');
  });

  // The job's progress requests are held, so the scan stays "running" for the page.
  const isJobPoll = (url) => url.pathname.startsWith('/api/scan-jobs/');

  // Once in three merged runs the O key opened no dialog here (no listing was asked for);
  // kept running as a known fault until the race is found.
  test('a scan still loads when the dialog was closed while it ran', { todo: 'the O key sometimes opens no dialog' }, async (t) => {
    const page = await openSlideshow(t);
    const gate = await holdRequests(page, isJobPoll, { method: 'GET' });
    await openDialog(page, mediaRoot());
    await field(page).fill(`${mediaRoot()}/more`);
    await mainButton(page).click();
    await gate.arrived(1);
    assert.equal(await mainButton(page).innerText(), 'Scanning… 0 files');
    assert.equal(await mainButton(page).isDisabled(), true);
    assert.equal(await directoryDialog(page).getByRole('button', { name: 'Cancel' }).isEnabled(), true);
    assert.equal(await browseButton(page).isDisabled(), true);

    await directoryDialog(page).getByRole('button', { name: 'Close' }).click();
    await directoryDialog(page).waitFor({ state: 'detached' });
    assert.equal(await infoValue(page, 'Index:').innerText(), '1 / 4');
    gate.held[0].release();
    await waitForIndex(page, '1 / 1');
  });

  for (const [label, cancel] of [
    ['Cancel', (page) => directoryDialog(page).getByRole('button', { name: 'Cancel' }).click()],
    ['Escape', (page) => page.keyboard.press('Escape')],
  ]) {
    test(`${label} during a scan stops its job and keeps the slideshow as it was`, async (t) => {
      const page = await openSlideshow(t);
      await page.keyboard.press('ArrowRight');
      await waitForIndex(page, '2 / 4');
      const gate = await holdRequests(page, isJobPoll, { method: 'GET' });
      await openDialog(page, mediaRoot());
      await field(page).fill(`${mediaRoot()}/more`);
      await mainButton(page).click();
      await gate.arrived(1);
      const poll = gate.held[0].request.url();
      const stopped = page.waitForRequest((request) => request.method() === 'DELETE' && request.url() === poll);
      await cancel(page);
      await stopped;
      await directoryDialog(page).waitFor({ state: 'detached' });
      gate.held[0].release();
      await settle(page);
      assert.equal(await infoValue(page, 'Index:').innerText(), '2 / 4');
      assert.equal(await infoValue(page, 'Name:').innerText(), 'x.jpg');
      assert.equal(gate.held.length, 1, 'no progress request after the cancel');
    });
  }

  test('a scan that finds nothing leaves the slideshow as it was', async (t) => {
    const page = await openSlideshow(t);
    await page.keyboard.press('ArrowRight');
    await waitForIndex(page, '2 / 4');
    await openDialog(page, mediaRoot());
    await field(page).fill(`${home.path}/Pictures/Empty`);
    await mainButton(page).click();
    await directoryDialog(page).locator('.error-banner').waitFor();
    assert.equal(await infoValue(page, 'Index:').innerText(), '2 / 4');
    assert.equal(await infoValue(page, 'Name:').innerText(), 'x.jpg');
    assert.equal(await directoryDialog(page).count(), 1);
  });

  test('a failed scan shows the server text', async (t) => {
    const page = await openSlideshow(t, { expectedErrors: ['/api/scan-jobs'] });
    await openDialog(page, mediaRoot());
    await field(page).fill(`${mediaRoot()}/p1.jpg`);
    await mainButton(page).click();
    const banner = directoryDialog(page).locator('.error-banner');
    await banner.waitFor();
    assert.equal(await banner.innerText(), 'Failed to scan directory: Path is not a directory');
    assert.equal(await mainButton(page).innerText(), 'Select & Scan Directory');
  });

  test('the dialog lays out over a slideshow at wide and narrow sizes', async (t) => {
    for (const width of [1280, 700]) {
      const page = await openSlideshow(t, { viewport: { width, height: 800 } });
      // Paused, the progress bar stops moving, so the page's animations can all come to rest.
      await page.keyboard.press(' ');
      await page.locator('.hud-bar').waitFor();
      await page.keyboard.press('t');
      await drawer(page).waitFor();
      await openDialog(page, mediaRoot());
      await animationsDone(page);
      // The card fits the window, and its backdrop lies over the stage, the bar and the drawer.
      const layout = await page.evaluate(() => {
        const card = document.querySelector('.modal-card').getBoundingClientRect();
        const backdrop = document.querySelector('.modal-backdrop');
        const topmostAt = (selector) => {
          const box = document.querySelector(selector).getBoundingClientRect();
          const x = box.left + 4;
          const y = box.top + box.height / 2;
          return backdrop.contains(document.elementFromPoint(x, y));
        };
        return {
          fits: card.left >= 0 && card.right <= window.innerWidth && card.top >= 0 && card.bottom <= window.innerHeight,
          overStage: topmostAt('.media-viewport'),
          overBar: topmostAt('.hud-bar'),
          overDrawer: topmostAt('.thumb-drawer'),
          overCard: topmostAt('.info-card'),
        };
      });
      assert.deepEqual(
        layout,
        { fits: true, overStage: true, overBar: true, overDrawer: true, overCard: true },
        `at ${width} px`,
      );
      await saveScreenshot(page, `dialog-slideshow-${width}x800.png`);
    }
  });
});
