// The page's start in Chromium, through the real bridge: the page loads three
// scripts before the lock screen shows (its bundle among them), each asked for
// from the head, so they arrive in one round; and the decorative motion waits until the boot sequence has chosen a
// screen.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pageFixture } from '../support/page_fixture.mjs';

const PRELOAD = /^[ \t]*<link rel="(?:module)?preload"[^>]*>\n/gm;
const isPage = (url) => url.pathname.endsWith('/') || url.pathname.endsWith('/index.html');

// An address's path below the pages' root (the bridge's secret path).
const belowRoot = (href, root) => '/' + new URL(href).pathname.slice(new URL(root).pathname.length);

// The scripts a page at `url` fetches from its own origin until the lock
// screen shows, in the order asked for.
async function scriptsUntilShown(page, url) {
  const origin = new URL(url).origin;
  const fetched = [];
  const record = (request) => {
    const at = new URL(request.url());
    const name = belowRoot(at.href, url);
    if (at.origin === origin && name.endsWith('.js') && !fetched.includes(name)) fetched.push(name);
  };
  page.on('request', record);
  await page.goto(url);
  await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  page.off('request', record);
  return fetched;
}

describe('page start', () => {
  let f, pages, ui;
  before(async () => {
    f = await pageFixture();
    ({ pages, ui } = f);
  });
  after(() => f?.stop());

  test('the head preloads exactly the scripts the page needs before the lock screen shows', async () => {
    const { page } = ui;
    // What the page needs, found by loading it with its preloads taken out.
    await page.route(isPage, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: (await response.text()).replace(PRELOAD, '') });
    });
    const needed = await scriptsUntilShown(page, pages.url);
    await page.unroute(isPage);
    // The page's modules arrive as one bundle beside the charting library and the settings.
    assert.deepEqual([...needed].sort(), ['/app.js', '/chart.umd.js', '/deployment.js'], needed.join(' '));

    const fetched = await scriptsUntilShown(page, pages.url);
    const preloaded = (await page.$$eval('link[rel=modulepreload], link[rel=preload][as=script]', (links) =>
      links.map((l) => l.href),
    )).map((href) => belowRoot(href, pages.url));
    const listing = needed
      .filter((p) => p !== '/chart.umd.js')
      .map((p) => `  <link rel="modulepreload" href=".${p}">`)
      .join('\n');
    assert.deepEqual(
      [...preloaded].sort(),
      [...needed].sort(),
      `the head's preloads differ from the scripts the page loads; the module list, in load order:\n${listing}`,
    );
    assert.deepEqual([...fetched].sort(), [...needed].sort(), 'with its preloads the page loads nothing more');
    assert.deepEqual(ui.errors, []);
  });

  test('the globe and its orbits stand still until the boot sequence has chosen a screen', async () => {
    const { page } = ui;
    // The module is held back, so the page stays in its pre-load state.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route('**/app.js', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(pages.url, { waitUntil: 'commit' });
    await page.waitForSelector('.orbit');
    const states = () =>
      page.$$eval('.globe-grid, .orbit', (els) => els.map((e) => getComputedStyle(e).animationPlayState));
    const before = await states();
    assert.equal(before.length, 4);
    assert.ok(await page.evaluate(() => document.body.classList.contains('app-preload')));
    assert.deepEqual(before, ['paused', 'paused', 'paused', 'paused']);

    release();
    await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
    await page.unroute('**/app.js');
    assert.deepEqual(await states(), ['running', 'running', 'running', 'running']);
  });
});
