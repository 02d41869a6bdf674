// The owner's browser, signed in to the bridge, visits another server on
// 127.0.0.1 (another local account's, say): that server must learn nothing
// that opens the bridge. Browsers send their cookies for 127.0.0.1 to every
// port there, so the bridge's authority must be something they never send.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';

import { owned, request, startBridge } from './bridge_process.mjs';
import { launchChromium } from './browser.mjs';

let bridge, browser, other;
const seen = [];  // every request the other server received: url and headers

before(async () => {
  bridge = await startBridge(['--no-external']);
  browser = await launchChromium();
  other = http.createServer((req, res) => {
    seen.push({ url: req.url, headers: req.headers });
    res.writeHead(200, { 'Content-Type': 'text/html', 'Access-Control-Allow-Origin': '*' });
    res.end('<!doctype html><title>elsewhere</title><p>another server');
  });
  await new Promise((r) => other.listen(0, '127.0.0.1', r));
});
after(async () => {
  await browser?.close();
  await bridge?.stop();
  other?.close();
});

test('another server on 127.0.0.1 visited by the signed-in browser learns nothing that opens the bridge', async () => {
  const elsewhere = `http://127.0.0.1:${other.address().port}`;
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(bridge.url);
  await page.waitForFunction(() => !!window.__VELTRANE__);
  // The page reaches the other server: a request of its own, an image, and a followed link.
  await page.evaluate(async (to) => {
    await fetch(to + '/from-fetch', { mode: 'no-cors' }).catch(() => {});
    await new Promise((r) => { const img = new Image(); img.onload = img.onerror = r; img.src = to + '/from-image.png'; });
  }, elsewhere);
  await page.evaluate((to) => {
    const a = document.createElement('a');
    a.href = to + '/from-link';
    a.id = 'outside-link';
    a.textContent = 'outside';
    document.body.prepend(a);
  }, elsewhere);
  await Promise.all([page.waitForURL(/from-link/), page.evaluate(() => document.getElementById('outside-link').click())]);
  // And the person opens the other server in another tab.
  const tab = await context.newPage();
  await tab.goto(elsewhere + '/typed');
  assert.ok(seen.length >= 3, `the other server saw ${seen.length} requests`);

  const secret = bridge.base.slice(1, -1);
  const told = JSON.stringify(seen);
  assert.ok(!told.includes(secret), 'the owner secret reached the other server');
  assert.ok(!told.includes(bridge.token), 'the invoke token reached the other server');
  // Whatever it received, replayed to the bridge, opens nothing.
  for (const { url, headers } of seen) {
    const replay = { ...(headers.cookie ? { Cookie: headers.cookie } : {}), ...(headers.authorization ? { Authorization: headers.authorization } : {}) };
    for (const path of ['/', '/index.html', url, ...(headers.referer ? [new URL(headers.referer).pathname] : [])]) {
      const res = await request(bridge, 'GET', path, undefined, replay);
      assert.equal(res.status, 403, `${path} with ${JSON.stringify(replay)}`);
      assert.ok(!res.body.includes(bridge.token));
    }
  }
  // The owner's own page still works.
  const again = await request(bridge, 'GET', owned(bridge, '/index.html'));
  assert.equal(again.status, 200);
});
