// The headless bridge binary, spoken to over HTTP as a browser would.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, test } from 'node:test';

import { openEvents, request, startBridge } from './bridge_process.mjs';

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

  test('ready line names the loopback url and a fresh token', () => {
    assert.match(bridge.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.ok(bridge.token.length >= 32);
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

    const page = await request(bridge, 'GET', '/', undefined, { Host: `rebind.example:${bridge.port}` });
    assert.equal(page.status, 403);
    assert.ok(!page.body.includes(bridge.token));
    const stream = await request(bridge, 'GET', '/__bridge/events?token=nope');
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
    const res = await request(bridge, 'GET', '/');
    assert.equal(res.status, 200);
    assert.equal(res.headers['content-type'], 'text/html');
    assert.match(res.headers['content-security-policy'], /^default-src 'self' asset: data: blob: filesystem: /);
    const injected = res.body.indexOf('__VELTRANE__');
    assert.ok(injected > 0 && injected < res.body.indexOf('<script src="./chart.umd.js">'));
    assert.ok(res.body.indexOf('<script src="./chart.umd.js">') < res.body.indexOf('<script type="module" src="./app.js">'));
    assert.ok(res.body.includes(bridge.token));
    const fallback = await request(bridge, 'GET', '/no-such-script.js');
    assert.equal(fallback.headers['content-type'], 'text/html');
    const manifest = await request(bridge, 'GET', '/manifest.web.json');
    assert.equal(manifest.headers['content-type'], 'application/json');
    assert.equal(JSON.parse(manifest.body).short_name, 'VeltNode');
    const icon = await request(bridge, 'GET', '/assets/favicon.ico');
    assert.equal(icon.headers['content-type'], 'image/vnd.microsoft.icon');
  });
});

describe('node events through the bridge', () => {
  test('ticks arrive about once a second; proofs verify under the node key with a second implementation', async () => {
    // The difficulty seam: one attempt in 16 qualifies, so proofs come within seconds.
    const bridge = await startBridge(['--node-difficulty', '0']);
    try {
      const events = openEvents(bridge);
      await events.ready;
      const started = Date.now();
      assert.deepEqual(await bridge.invoke('node_start'), { ok: true, value: null });
      await events.until((m) => m.some((e) => e.event === 'node:proof'), 60000);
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

  test('SIGTERM ends the bridge cleanly even with an event stream open', async () => {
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
      const module = await request(bridge, 'GET', '/deployment.js');
      assert.equal(module.headers['content-type'], 'text/javascript');
      assert.match(module.body, /"api":"http:\/\/127\.0\.0\.1:9"/);
      const page = await request(bridge, 'GET', '/');
      assert.match(page.headers['content-security-policy'], / https:\/\/api\.test\.example /);
    } finally {
      await bridge.stop();
      fs.rmSync(path.dirname(file), { recursive: true, force: true });
    }
  });
});
