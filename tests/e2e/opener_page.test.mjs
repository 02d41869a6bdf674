// The link opener's page script in Chromium, through the bridge's page bridge.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { startBridge } from './bridge_process.mjs';
import { launchChromium } from './browser.mjs';

let bridge, browser, page;
const opened = () => bridge.stderr().split('\n').filter((l) => l.startsWith('{"opened"')).map((l) => JSON.parse(l));

before(async () => {
  bridge = await startBridge(['--no-external', '--ui-dir', path.resolve('tests/e2e/fixtures/links')]);
  browser = await launchChromium();
  page = await browser.newPage();
});
after(async () => {
  await browser?.close();
  await bridge?.stop();
});

async function fresh() {
  await page.goto(bridge.url);
  await page.waitForFunction(() => !!window.__VELTRANE__);
}

async function clickAndSettle(selector, modifiers = []) {
  const before = opened().length;
  await page.click(selector, { modifiers });
  await page.waitForTimeout(300);
  return opened().slice(before);
}

test('outside links that would open a new window, or are Ctrl- or Shift-clicked, go to the system', async () => {
  await fresh();
  assert.deepEqual(await clickAndSettle('#blank-https'), [{ opened: 'url', target: 'https://veltrane.network/docs' }]);
  assert.deepEqual(await clickAndSettle('#blank-mailto'), [{ opened: 'url', target: 'mailto:team@veltrane.network' }]);
  assert.deepEqual(await clickAndSettle('#inner'), [{ opened: 'url', target: 'https://veltrane.network/nested' }]);
  assert.deepEqual(await clickAndSettle('#plain-outside', ['Control']), [{ opened: 'url', target: 'https://veltrane.network/plain' }]);
  assert.deepEqual(await clickAndSettle('#plain-outside', ['Shift']), [{ opened: 'url', target: 'https://veltrane.network/plain' }]);
  assert.equal(new URL(page.url()).pathname, bridge.base, 'the page stays where it was');
  assert.equal(browser.contexts()[0].pages().length, 1, 'no new window opened');
});

test('script and file links, links the page cancelled, and Alt-clicks are never handed over', async () => {
  await fresh();
  assert.deepEqual(await clickAndSettle('#blank-js'), []);
  assert.deepEqual(await clickAndSettle('#cancelled'), []);
  assert.deepEqual(await clickAndSettle('#blank-https', ['Alt']), []);
  const pages = browser.contexts()[0].pages();
  for (const p of pages.slice(1)) await p.close();
  await page.bringToFront();
  assert.deepEqual(await clickAndSettle('#blank-file'), []);
  for (const p of browser.contexts()[0].pages().slice(1)) await p.close();
});

test('a plain link navigates inside the window', async () => {
  await fresh();
  const before = opened().length;
  await Promise.all([page.waitForURL(/second/), page.click('#plain')]);
  assert.equal(await page.title(), 'second');
  assert.equal(opened().length, before);
});

test('the application\'s own links are never handed to the system: their address carries the owner\'s secret', async () => {
  await fresh();
  for (const modifiers of [['Control'], ['Shift']]) {
    assert.deepEqual(await clickAndSettle('#plain', modifiers), [], modifiers.join());
    for (const p of browser.contexts()[0].pages().slice(1)) await p.close();
    await page.bringToFront();
  }
  // Nor when a page asks for it outright: the bridge refuses its own address.
  const own = new URL('second.html', bridge.url).href;
  for (const address of [own, own.replace('127.0.0.1', 'localhost'), own.replace('http://127.0.0.1', 'HTTP://127.0.0.1')]) {
    const refused = await page.evaluate((a) => window.__VELTRANE__.opener.openUrl(a).then(() => 'opened', (e) => e), address);
    assert.match(String(refused), /own address/, address);
  }
  assert.ok(!opened().some((o) => o.target.includes(bridge.base)), 'the secret path was never handed over');
});

test('the page bridge facets work in a real browser', async () => {
  await fresh();
  const result = await page.evaluate(async () => {
    const b = window.__VELTRANE__;
    const version = await b.app.getVersion();
    const refused = await b.core.invoke('plugin:autostart|enable').catch((e) => e);
    const tick = await new Promise((resolve) => {
      b.event.listen('node:tick', (e) => resolve(e)).then(() => b.core.invoke('node_start'));
    });
    await b.core.invoke('node_stop');
    return { version, refused, tick, frozen: Object.isFrozen(b), type: typeof b.opener.revealItemInDir };
  });
  assert.deepEqual(result, {
    version: '0.1.3',
    refused: 'Command plugin:autostart|enable not allowed by ACL',
    tick: { event: 'node:tick', id: 1, payload: null },
    frozen: true,
    type: 'function',
  });
});
