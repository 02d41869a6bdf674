// The headless bridge binary, spoken to over HTTP as a browser would.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import { openEvents, owned, request, seenByBridge, startBridge, stopSignal } from './bridge_process.mjs';

const ED25519_SPKI_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');
const ed25519Verify = (publicKeyB64, message, signatureB64) =>
  crypto.verify(
    null,
    Buffer.from(message, 'utf8'),
    crypto.createPublicKey({ key: Buffer.concat([ED25519_SPKI_PREFIX, Buffer.from(publicKeyB64, 'base64')]), format: 'der', type: 'spki' }),
    Buffer.from(signatureB64, 'base64'),
  );

describe('bridge protocol', () => {
  let bridge;
  before(async () => { bridge = await startBridge(['--no-external']); });
  after(async () => { await bridge.stop(); });

  test('ready line names the loopback url with its owner secret path, and a fresh token', () => {
    assert.match(bridge.url, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32,}\/$/);
    assert.ok(bridge.token.length >= 32);
    assert.ok(!bridge.url.includes(bridge.token));
  });

  test('only the holder of the printed address gets pages, assets and event streams', async () => {
    const secret = bridge.base.slice(1, -1);
    const wrong = secret.replace(/^./, (c) => (c === '0' ? '1' : '0'));
    const strangers = [
      { what: 'the root', path: '/' },
      { what: 'a page', path: '/index.html' },
      { what: 'an asset', path: '/app.js' },
      { what: 'a wrong secret', path: `/${wrong}/` },
      { what: 'a secret cut short', path: `/${secret.slice(0, -1)}/` },
      { what: 'the old sign-in form', path: `/?auth=${secret}` },
      { what: 'the secret in the query', path: `/index.html?${secret}` },
      { what: 'events outside the path', path: `/__bridge/events?token=${bridge.token}` },
      { what: 'events without the token', path: owned(bridge, '/__bridge/events?token=nope') },
      { what: 'the secret and more', path: `/${secret}x/` },
      { what: 'the secret and an escaped slash', path: `/${secret}%2F` },
      { what: 'a doubled slash', path: `//${secret}/` },
      { what: 'the secret in capitals', path: `/${secret.toUpperCase()}/` },
      { what: 'a character of the secret escaped', path: `/%${secret.charCodeAt(0).toString(16)}${secret.slice(1)}/` },
    ];
    for (const c of strangers) {
      const res = await request(bridge, 'GET', c.path);
      assert.equal(res.status, 403, c.what);
      assert.ok(!res.body.includes(bridge.token), c.what);
      assert.equal(res.headers['set-cookie'], undefined, c.what);
      if (!c.path.includes('__bridge')) assert.match(res.body, /Open the address that Veltrane Node printed/, c.what);
    }
    const page = await request(bridge, 'GET', bridge.base);
    assert.equal(page.status, 200);
    assert.ok(page.body.includes(bridge.token));
    assert.equal(page.headers['x-frame-options'], 'DENY');
    assert.equal(page.headers['set-cookie'], undefined);
    // Whatever is served under the secret forbids referrers: pages, scripts, data, the fallback.
    for (const file of ['/', '/app.js', '/manifest.web.json', '/nodeexplorer.html', '/no-such-page']) {
      const res = await request(bridge, 'GET', owned(bridge, file));
      assert.equal(res.headers['referrer-policy'], 'no-referrer', file);
    }
    // Commands under the path need the token as well.
    for (const headers of [{}, { 'X-Veltrane-Token': 'x'.repeat(bridge.token.length) }]) {
      const res = await request(bridge, 'POST', owned(bridge, '/__bridge/invoke'), JSON.stringify({ cmd: 'plugin:app|version' }), headers);
      assert.equal(res.status, 403);
    }
    // Typed without its last slash, the address leads to the pages.
    const bare = await request(bridge, 'GET', bridge.base.slice(0, -1));
    assert.equal(bare.status, 303);
    assert.equal(bare.headers.location, bridge.base);
  });

  test('a complete request followed at once by the end of sending is answered every time', async () => {
    const body = JSON.stringify({ cmd: 'plugin:app|version' });
    const raw = `POST /__bridge/invoke HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nX-Veltrane-Token: ${bridge.token}\r\n` +
      `Content-Length: ${body.length}\r\n\r\n${body}`;
    const once = () => new Promise((resolve, reject) => {
      const socket = net.connect(bridge.port, '127.0.0.1', () => socket.end(raw));
      let data = '';
      socket.on('data', (d) => { data += d; });
      socket.on('close', () => resolve(data));
      socket.on('error', reject);
    });
    const answers = await Promise.all(Array.from({ length: 60 }, once));
    const answered = answers.filter((a) => a.startsWith('HTTP/1.1 200') && a.endsWith('{"ok":true,"value":"0.1.3"}'));
    assert.equal(answered.length, answers.length);
    // Two requests sent together, then the end: both answered, in order.
    const two = await new Promise((resolve, reject) => {
      const socket = net.connect(bridge.port, '127.0.0.1', () => socket.end(raw + raw));
      let data = '';
      socket.on('data', (d) => { data += d; });
      socket.on('close', () => resolve(data));
      socket.on('error', reject);
    });
    assert.equal(two.split('HTTP/1.1 200').length - 1, 2);
    // Half a head and the end of sending: nothing more can come, so the connection is closed at once.
    const started = Date.now();
    const partial = await new Promise((resolve, reject) => {
      const socket = net.connect(bridge.port, '127.0.0.1', () => socket.end(`GET ${bridge.base} HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\n`));
      let data = '';
      socket.on('data', (d) => { data += d; });
      socket.on('close', () => resolve(data));
      socket.on('error', reject);
    });
    assert.equal(partial, '', 'nothing is answered to half a request');
    assert.ok(Date.now() - started < 5000, 'closed long before the head deadline');
    assert.equal((await bridge.invoke('plugin:app|version')).value, '0.1.3');
  });

  test('another local account gets neither the pages nor the token', { skip: process.getuid?.() !== 0 && 'needs root to act as another account' }, async () => {
    // What another user of the machine can do: reach loopback, without the printed address.
    const probe = `
      const base = 'http://127.0.0.1:${bridge.port}';
      const page = await fetch(base + '/');
      const text = await page.text();
      const sign = await fetch(base + '/__bridge/invoke', { method: 'POST', body: JSON.stringify({ cmd: 'sign_transaction', args: { message: 'x' } }) });
      console.log(JSON.stringify({ page: page.status, leaked: text.includes(${JSON.stringify(bridge.token)}), sign: sign.status }));`;
    const out = execFileSync('runuser', ['-u', 'nobody', '--', process.execPath, '--input-type=module', '-e', probe], { encoding: 'utf8' });
    assert.deepEqual(JSON.parse(out), { page: 403, leaked: false, sign: 403 });
  });

  test('a second bridge on the same port, or on the same data folder, fails with a clear message', async () => {
    await assert.rejects(startBridge(['--port', String(bridge.port)]), /another program may be using that port/);
    const inUse = `another Veltrane Node program is using the data folder ${seenByBridge(`${bridge.dataHome}/veltrane/node/data`)} (stop it first`;
    await assert.rejects(startBridge([], { XDG_DATA_HOME: bridge.dataHome }), (err) => err.message.includes(inUse));
    // The first one still answers.
    assert.equal(typeof (await bridge.invoke('wallet_exists')).value, 'boolean');
  });

  test('repeated Host or Origin headers and opaque origins are refused; oversized bodies are not read', async () => {
    const send = (rawHeaders, body = '') =>
      new Promise((resolve, reject) => {
        const socket = net.connect(bridge.port, '127.0.0.1', () => {
          socket.write(`POST /__bridge/invoke HTTP/1.1\r\n${rawHeaders.join('\r\n')}\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${body}`);
        });
        let data = '';
        socket.on('data', (d) => { data += d; });
        socket.on('close', () => resolve(data.split(' ')[1]));
        // Refused on its headers, the rest of a large body meets a closed socket.
        socket.on('error', (err) => (['EPIPE', 'ECONNRESET'].includes(err.code) ? null : reject(err)));
      });
    const own = `Host: 127.0.0.1:${bridge.port}`;
    const token = `X-Veltrane-Token: ${bridge.token}`;
    const cmd = JSON.stringify({ cmd: 'plugin:app|version' });
    assert.equal(await send([own, token], cmd), '200');
    assert.equal(await send([own, own, token], cmd), '403');
    assert.equal(await send([own, token, `Origin: http://127.0.0.1:${bridge.port}`, 'Origin: http://evil.example'], cmd), '403');
    assert.equal(await send([own, token, 'Origin: null'], cmd), '403');  // an opaque origin (a sandboxed frame)
    assert.equal(await send([own, token, 'Origin: '], cmd), '403');  // an empty one
    // Announced, never sent: the answer comes from the headers alone, before any body is read.
    const announce = (rawHeaders) =>
      new Promise((resolve, reject) => {
        const socket = net.connect(bridge.port, '127.0.0.1', () => {
          socket.write(`POST /__bridge/invoke HTTP/1.1\r\n${rawHeaders.join('\r\n')}\r\nContent-Length: ${65 << 20}\r\n\r\n`);
        });
        socket.on('data', (d) => { resolve(String(d).split(' ')[1]); socket.destroy(); });
        socket.on('error', reject);
      });
    assert.equal(await announce([own, token]), '413');
    assert.equal(await announce([own]), '403');
  });

  test('invoke answers values and the exact rejection texts', async () => {
    const key = await bridge.invoke('get_node_public_key');
    assert.equal(key.ok, true);
    assert.match(key.value, /^[A-Za-z0-9+/]{43}=$/);
    assert.deepEqual(await bridge.invoke('node_pause', { ignored: 1 }), { ok: true, value: null });
    assert.deepEqual(await bridge.invoke('node_resume'), { ok: true, value: null });
    assert.deepEqual(await bridge.invoke('Node_Start'), { ok: false, error: 'Command Node_Start not found' });
    assert.deepEqual(await bridge.invoke('plugin:app|version'), { ok: true, value: '0.1.3' });
    assert.deepEqual(await bridge.invoke('plugin:dialog|open'), { ok: false, error: 'Command plugin:dialog|open not allowed by ACL' });
    assert.deepEqual(await bridge.invoke('plugin:autostart|enable'), { ok: false, error: 'Command plugin:autostart|enable not allowed by ACL' });
  });

  test('requests without the token, or from a foreign host or origin, are refused and run nothing', async () => {
    const body = JSON.stringify({ cmd: 'node_start' });
    const cases = [
      { what: 'no token', headers: {} },
      { what: 'wrong token', headers: { 'X-Veltrane-Token': 'x'.repeat(bridge.token.length) } },
      { what: 'foreign host', headers: { 'X-Veltrane-Token': bridge.token, Host: `evil.example:${bridge.port}` } },
      { what: 'host on another port', headers: { 'X-Veltrane-Token': bridge.token, Host: `127.0.0.1:${bridge.port + 1}` } },
      { what: 'foreign origin', headers: { 'X-Veltrane-Token': bridge.token, Origin: 'http://evil.example' } },
      { what: 'origin on another port', headers: { 'X-Veltrane-Token': bridge.token, Origin: `http://127.0.0.1:${bridge.port + 1}` } },
    ];
    const events = openEvents(bridge);
    await events.ready;
    for (const c of cases) {
      const res = await request(bridge, 'POST', '/__bridge/invoke', body, c.headers);
      assert.equal(res.status, 403, c.what);
    }
    // node_start never ran: no tick arrives.
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(events.messages.length, 0);
    events.close();

    const page = await request(bridge, 'GET', bridge.base, undefined, { Host: `rebind.example:${bridge.port}` });
    assert.equal(page.status, 403);
    assert.ok(!page.body.includes(bridge.token));
    const stream = await request(bridge, 'GET', owned(bridge, '/__bridge/events?token=nope'));
    assert.equal(stream.status, 403);
  });

  test('the own origin, by either loopback name, is accepted', async () => {
    for (const origin of [`http://127.0.0.1:${bridge.port}`, `http://localhost:${bridge.port}`]) {
      const res = await request(bridge, 'POST', '/__bridge/invoke', JSON.stringify({ cmd: 'plugin:app|version' }), {
        'X-Veltrane-Token': bridge.token, Origin: origin, Host: `localhost:${bridge.port}`,
      });
      assert.equal(res.status, 200, origin);
      assert.deepEqual(JSON.parse(res.body), { ok: true, value: '0.1.3' });
    }
  });

  test('malformed bodies get a clear error answer and the bridge keeps serving', async () => {
    for (const body of ['{"cmd":', 'null', '[]', '{"args":{}}', '{"cmd":5}', '']) {
      const res = await request(bridge, 'POST', '/__bridge/invoke', body, { 'X-Veltrane-Token': bridge.token });
      assert.equal(res.status, 400, body);
      const answer = JSON.parse(res.body);
      assert.equal(answer.ok, false);
      assert.match(answer.error, /JSON object with a "cmd" string/);
    }
    assert.equal((await bridge.invoke('plugin:app|version')).value, '0.1.3');
  });

  test('pages come with the security policy and the page bridge before their own scripts', async () => {
    const res = await request(bridge, 'GET', bridge.base);
    assert.equal(res.status, 200);
    assert.equal(res.headers['content-type'], 'text/html');
    assert.match(res.headers['content-security-policy'], /^default-src 'self' asset: data: blob: filesystem: /);
    const injected = res.body.indexOf('__VELTRANE__');
    assert.ok(injected > 0 && injected < res.body.indexOf('<script src="./chart.umd.js">'));
    assert.ok(res.body.indexOf('<script src="./chart.umd.js">') < res.body.indexOf('<script type="module" src="./app.js">'));
    assert.ok(res.body.includes(bridge.token));
    const fallback = await request(bridge, 'GET', owned(bridge, '/no-such-script.js'));
    assert.equal(fallback.headers['content-type'], 'text/html');
    const manifest = await request(bridge, 'GET', owned(bridge, '/manifest.web.json'));
    assert.equal(manifest.headers['content-type'], 'application/json');
    assert.equal(JSON.parse(manifest.body).short_name, 'VeltNode');
    const icon = await request(bridge, 'GET', owned(bridge, '/assets/favicon.ico'));
    assert.equal(icon.headers['content-type'], 'image/vnd.microsoft.icon');
  });
});

describe('node events through the bridge', () => {
  test('ticks arrive about once a second; proofs verify under the node key with a second implementation', async () => {
    // The difficulty seam: one attempt in 16 qualifies, one attempt a beat, so
    // a proof comes within seconds; three minutes leave a run without one
    // within a few in a million (a minute left 2 in a hundred).
    const bridge = await startBridge(['--node-difficulty', '0']);
    try {
      const events = openEvents(bridge);
      await events.ready;
      const started = Date.now();
      assert.deepEqual(await bridge.invoke('node_start'), { ok: true, value: null });
      await events.until((m) => m.some((e) => e.event === 'node:proof'), 180000);
      const ticks = events.messages.filter((e) => e.event === 'node:tick');
      assert.ok(ticks.every((t) => t.data === 'null'));
      const seconds = (Date.now() - started) / 1000;
      assert.ok(ticks.length <= seconds + 2, `${ticks.length} ticks in ${seconds} s`);

      const key = (await bridge.invoke('get_node_public_key')).value;
      const proofMsg = events.messages.find((e) => e.event === 'node:proof');
      assert.match(proofMsg.data, /^\{"proof":"0[0-9a-f]{63}","publicKey":"[^"]{44}","signature":"[^"]{88}"\}$/);
      const proof = JSON.parse(proofMsg.data);
      assert.equal(proof.publicKey, key);
      assert.ok(ed25519Verify(proof.publicKey, proof.proof, proof.signature));
      assert.ok(!ed25519Verify(proof.publicKey, proof.proof.replace(/.$/, (c) => (c === 'a' ? 'b' : 'a')), proof.signature));

      await bridge.invoke('node_stop');
      await new Promise((r) => setTimeout(r, 1200));
      const count = events.messages.length;
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(events.messages.length, count, 'no events after node_stop');
      events.close();
    } finally {
      await bridge.stop();
    }
  });

  test('each start of the bridge has a new node key and a new token', async () => {
    const a = await startBridge();
    const b = await startBridge();
    try {
      assert.notEqual(a.token, b.token);
      assert.notEqual((await a.invoke('get_node_public_key')).value, (await b.invoke('get_node_public_key')).value);
    } finally {
      await a.stop();
      await b.stop();
    }
  });

  test(`${stopSignal} ends the bridge cleanly even with an event stream open`, async () => {
    const bridge = await startBridge();
    const events = openEvents(bridge);
    await events.ready;
    await bridge.invoke('node_start');
    assert.equal(await bridge.stop(), 0);
  });
});

describe('deployment settings', () => {
  test('--deployment replaces the settings the pages read and the policy, without a rebuild', async () => {
    const fs = await import('node:fs');
    const os = await import('node:os');
    const path = await import('node:path');
    const settings = JSON.parse(fs.readFileSync('deployment.json', 'utf8'));
    settings.productApi = 'https://api.test.example';
    settings.networks.testnet.api = 'http://127.0.0.1:9';
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-deploy-')), 'deployment.json');
    fs.writeFileSync(file, JSON.stringify(settings));
    const bridge = await startBridge(['--deployment', file]);
    try {
      const module = await request(bridge, 'GET', owned(bridge, '/deployment.js'));
      assert.equal(module.headers['content-type'], 'text/javascript');
      assert.match(module.body, /"api":"http:\/\/127\.0\.0\.1:9"/);
      const page = await request(bridge, 'GET', bridge.base);
      assert.match(page.headers['content-security-policy'], / https:\/\/api\.test\.example /);
    } finally {
      await bridge.stop();
      fs.rmSync(path.dirname(file), { recursive: true, force: true });
    }
  });
});
