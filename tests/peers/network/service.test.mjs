// The service as a program: its ready line, state kept across restarts,
// bad requests answered as errors, origins, the log and the release file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { serverScript, someAddress, startNetwork, tempDir } from './network_process.mjs';

describe('state file', () => {
  test('a restart keeps balances, nonces and faucet counts', async () => {
    const stateFile = path.join(tempDir(), 'state.json');
    const wallet = someAddress();
    let network = await startNetwork({ stateFile });
    assert.match(JSON.stringify(network.ready), /^\{"url":"http:\/\/127\.0\.0\.1:\d+"\}$/);
    for (let i = 0; i < 2; i++) await network.post('/api/ledger', { action: 'faucet', address: wallet, nodeId: 'node_r', deviceId: 'dev-r' });
    await network.post('/api/tasks', { wallet, taskId: 'join_tg' });
    assert.equal(await network.stop(), 0);

    network = await startNetwork({ stateFile });
    try {
      const account = await network.get('/api/ledger', { action: 'account', address: wallet });
      assert.deepEqual(account.body.account, { address: wallet, balance: 50, nonce: 0 });
      const quota = await network.get('/api/ledger', { action: 'faucet_status', address: someAddress(), nodeId: 'node_r', deviceId: '' });
      assert.equal(quota.body.faucet.remaining, 1, "the node's count survived");
      assert.equal((await network.get('/api/tasks', { wallet })).body.rewards.task, 0.1);
      assert.deepEqual(fs.readdirSync(path.dirname(stateFile)), ['state.json'], 'no temporary file is left');
    } finally {
      await network.stop();
    }
  });

  test('a damaged state file stops the start and is left as it was', () => {
    const stateFile = path.join(tempDir(), 'state.json');
    fs.writeFileSync(stateFile, '{"version":1,"networks":');
    const run = spawnSync(process.execPath, [serverScript, '--port', '0', '--state', stateFile], { encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 1);
    assert.equal(run.stdout, '', 'no ready line');
    assert.match(run.stderr, /cannot read the state file/);
    assert.equal(fs.readFileSync(stateFile, 'utf8'), '{"version":1,"networks":');
  });
});

test("by default the window's scheme and loopback pages on any port are answered", async () => {
  const network = await startNetwork();
  try {
    const cases = [
      ['app://localhost', 200], ['http://127.0.0.1:8420', 200], ['http://localhost:41234', 200],
      ['http://localhost:41234.evil.example', 403], ['https://127.0.0.1:8420', 403], ['http://127.0.0.1', 403],
      ['http://192.168.1.20:8420', 403], ['app://evil', 403],
    ];
    for (const [origin, status] of cases) assert.equal((await network.get('/api/node/stats', {}, { Origin: origin })).status, status, origin);
  } finally {
    await network.stop();
  }
});

describe('requests', () => {
  let network;
  const releaseFile = path.join(tempDir(), 'release.json');
  before(async () => {
    network = await startNetwork({ args: ['--release', releaseFile, '--origin', 'http://127.0.0.1:8420', '--origin', 'app://localhost'] });
  });
  after(() => network.stop());

  test('bodies that are not JSON objects and members of the wrong type are 400 errors', async () => {
    const address = someAddress();
    const cases = [
      { path: '/api/ledger', body: '{"action":', error: 'INVALID_JSON' },
      { path: '/api/ledger', body: '', error: 'INVALID_JSON' },
      { path: '/api/ledger', body: '[1,2]', error: 'INVALID_JSON' },
      { path: '/api/ledger', body: 'null', error: 'INVALID_JSON' },
      { path: '/api/ledger', body: { action: 7 }, error: 'UNKNOWN_ACTION' },
      { path: '/api/ledger', body: { action: 'toString' }, error: 'UNKNOWN_ACTION' },
      { path: '/api/ledger', body: { action: 'faucet', address: 42 }, error: 'INVALID_FIELD', field: 'address' },
      { path: '/api/ledger', body: { action: 'faucet', address, nodeId: { id: 1 } }, error: 'INVALID_FIELD', field: 'nodeId' },
      { path: '/api/ledger', body: { action: 'faucet', address, deviceId: '__proto__' }, error: 'INVALID_FIELD', field: 'deviceId' },
      { path: '/api/ledger', body: { action: 'faucet', address, network: ['testnet'] }, error: 'INVALID_FIELD', field: 'network' },
      { path: '/api/ledger', body: { action: 'faucet', address, network: 'devnet' }, error: 'UNKNOWN_NETWORK' },
      { path: '/api/ledger', body: { action: 'submit', from: address, to: address, amount: '5', nonce: 1, timestamp: 1 }, error: 'INVALID_FIELD', field: 'amount' },
      { path: '/api/ledger', body: { action: 'submit', from: address, to: address, amount: 5, nonce: 1.5, timestamp: 1 }, error: 'INVALID_FIELD', field: 'nonce' },
      { path: '/api/ledger', body: { action: 'submit', from: address, to: address, amount: 5, nonce: 1, timestamp: 1, memo: 3 }, error: 'INVALID_FIELD', field: 'memo' },
      { path: '/api/node/heartbeat', body: { nodeId: 'node_t', uptime: 'long' }, error: 'INVALID_FIELD', field: 'uptime' },
      { path: '/api/node/register', body: { storageGB: -1 }, error: 'INVALID_FIELD', field: 'storageGB' },
      { path: '/api/storage/manifest', body: { nodeId: 'node_t', files: 'all' }, error: 'INVALID_FIELD', field: 'files' },
      { path: '/api/tasks', body: { wallet: address, taskId: null }, error: 'INVALID_FIELD', field: 'taskId' },
    ];
    for (const c of cases) {
      const res = await network.post(c.path, c.body);
      const what = `${c.path} ${typeof c.body === 'string' ? c.body : JSON.stringify(c.body)}`;
      assert.equal(res.status, 400, `${what}: ${res.text}`);
      assert.equal(res.headers.get('content-type'), 'application/json; charset=utf-8', what);
      assert.equal(res.body.error, c.error, what);
      if (c.field) assert.equal(res.body.field, c.field, what);
    }
    const query = await network.get('/api/ledger', { action: 'account', address: 'nobody' });
    assert.deepEqual([query.status, query.body.error], [400, 'INVALID_ADDRESS']);
    const unknown = [await network.get('/api/nothing'), await network.request('DELETE', '/api/ledger')];
    assert.deepEqual(unknown.map((r) => [r.status, r.body.error]), [[404, 'NOT_FOUND'], [405, 'METHOD_NOT_ALLOWED']]);
    assert.equal((await network.get('/api/node/stats')).status, 200, 'the service still answers');
  });

  test('a request target that is not a path is a 400 error', async () => {
    const raw = (target) => new Promise((resolve, reject) => {
      const socket = net.connect(Number(new URL(network.url).port), '127.0.0.1', () =>
        socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`));
      let reply = '';
      socket.setEncoding('utf8');
      socket.on('data', (d) => { reply += d; });
      socket.on('error', reject);
      socket.on('close', () => resolve(reply));
    });
    for (const target of ['http://[::1', '*']) {
      const reply = await raw(target);
      assert.match(reply, /^HTTP\/1\.1 400 /, target);
      assert.match(reply, /"error":"INVALID_REQUEST_TARGET"/, target);
    }
    assert.equal((await network.get('/api/node/stats')).status, 200);
  });

  test('only the allowed page origins are answered; a foreign page gets nothing done', async () => {
    const wallet = someAddress();
    const faucet = (origin) => network.post('/api/ledger', { action: 'faucet', address: wallet }, { Origin: origin });
    for (const origin of ['http://127.0.0.1:8420', 'app://localhost']) {
      const res = await faucet(origin);
      assert.equal(res.status, 200, origin);
      assert.equal(res.headers.get('access-control-allow-origin'), origin);
      const preflight = await network.request('OPTIONS', '/api/ledger', { headers: { Origin: origin, 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' } });
      assert.equal(preflight.status, 204, origin);
      assert.match(preflight.headers.get('access-control-allow-headers'), /content-type/i);
    }
    for (const origin of ['https://evil.example', 'http://127.0.0.1:8421', 'http://127.0.0.1:8420.evil.example', 'null']) {
      const res = await faucet(origin);
      assert.deepEqual([res.status, res.body.error], [403, 'ORIGIN_NOT_ALLOWED'], origin);
      assert.equal(res.headers.get('access-control-allow-origin'), null, origin);
      const preflight = await network.request('OPTIONS', '/api/ledger', { headers: { Origin: origin, 'Access-Control-Request-Method': 'POST' } });
      assert.equal(preflight.status, 403, origin);
      assert.equal(preflight.headers.get('access-control-allow-origin'), null, origin);
    }
    const balance = (await network.get('/api/ledger', { action: 'account', address: wallet })).body.account.balance;
    assert.equal(balance, 50, 'only the two allowed requests credited');
  });

  test('the release answer is the release file, read at every request', async () => {
    const check = () => network.get('/api/update', { platform: 'linux-x86_64', channel: 'stable' });
    fs.rmSync(releaseFile, { force: true });
    const missing = await check();
    assert.deepEqual([missing.status, missing.body.error], [503, 'RELEASE_UNAVAILABLE']);
    const release = { version: '0.2.0', platforms: { 'linux-x86_64': { url: 'http://127.0.0.1:1/x.AppImage', signature: 's' } } };
    fs.writeFileSync(releaseFile, JSON.stringify(release));
    assert.deepEqual((await check()).body, release);
    fs.writeFileSync(releaseFile, '{"version":');
    assert.equal((await check()).status, 503);
  });

  test('every request is one JSON line on standard error', async () => {
    await network.get('/api/node/stats');
    await network.post('/api/ledger', '{');
    await network.get('/api/node/stats', {}, { Origin: 'https://evil.example' });
    // A line is written as its answer goes out and may reach us a little
    // later; the service writes them in order, so ours end with the third.
    const lines = () => network.stderr().split('\n').slice(0, -1).map((l) => JSON.parse(l));
    const last = () => lines().findLastIndex((l) => l.path === '/api/node/stats' && l.error === 'ORIGIN_NOT_ALLOWED');
    for (let waited = 0; last() < 0 && waited < 10000; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
    const ours = lines().slice(last() - 2, last() + 1);
    assert.deepEqual(ours.map((l) => [l.method, l.path, l.status, l.error]), [
      ['GET', '/api/node/stats', 200, undefined],
      ['POST', '/api/ledger', 400, 'INVALID_JSON'],
      ['GET', '/api/node/stats', 403, 'ORIGIN_NOT_ALLOWED'],
    ]);
    assert.ok(ours.every((l) => typeof l.ms === 'number' && !Number.isNaN(Date.parse(l.time))));
  });
});

describe('test controls', () => {
  let network;
  const wallet = someAddress();
  const balance = async () => (await network.get('/api/ledger', { action: 'account', address: wallet })).body.account.balance;
  const faucet = (requestId) => network.post('/api/ledger', { action: 'faucet', address: wallet, requestId });
  before(async () => { network = await startNetwork({ args: ['--test-controls'] }); });
  after(() => network.stop());

  test('answers go wrong by the rule set, with the request done or not as the mode says, until reset', async () => {
    const cases = [
      { mode: 'drop', done: false, answer: (p) => assert.rejects(p) },
      { mode: 'lose', done: true, answer: (p) => assert.rejects(p) },
      { mode: 'truncate', done: true, answer: async (p) => { const r = await p; assert.equal(r.status, 200); assert.equal(r.body, undefined); assert.match(r.text, /^\{"account":/); } },
      { mode: 'whitespace', bytes: 3 * 65536 + 5, done: true, answer: async (p) => assert.equal((await p).text, ' '.repeat(3 * 65536 + 5)) },
      { mode: 'body', body: '{"account":{"balance":1e303}}', done: false, answer: async (p) => assert.equal((await p).text, '{"account":{"balance":1e303}}') },
    ];
    for (const [i, c] of cases.entries()) {
      const before = await balance();
      await network.misbehave({ path: '/api/ledger', action: 'faucet', mode: c.mode, body: c.body, bytes: c.bytes });
      await c.answer(faucet(`ctl-${i}`));
      await network.reset();
      assert.equal(await balance(), before + (c.done ? 25 : 0), c.mode);
      await network.post('/api/ledger', { action: 'faucet', address: someAddress() }); // other requests are answered as ever
    }
    assert.equal((await network.post('/api/ledger', { action: 'faucet', address: someAddress() })).status, 200, 'after reset every answer is sound');
  });

  test('a held answer goes out when released; a rule matches its method, path and action only', async () => {
    await network.misbehave({ path: '/api/ledger', action: 'submit', mode: 'drop' });
    await network.misbehave({ method: 'GET', path: '/api/ledger', action: 'account', mode: 'hold' });
    const held = network.get('/api/ledger', { action: 'account', address: wallet });
    assert.equal((await network.get('/api/ledger', { action: 'faucet_status', address: wallet })).status, 200, 'another action');
    assert.equal((await network.get('/api/tasks', { wallet })).status, 200, 'another path');
    assert.equal((await network.release()).released, 1);
    assert.equal((await held).body.account.address, wallet);
    await network.reset();
  });

  test('without --test-controls there are no control routes', async () => {
    const plain = await startNetwork();
    try {
      const res = await plain.post('/test/misbehave', { path: '/api/ledger', mode: 'drop' });
      assert.deepEqual([res.status, res.body.error], [404, 'NOT_FOUND']);
    } finally {
      await plain.stop();
    }
  });
});
