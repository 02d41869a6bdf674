// Nodes over HTTP: registrations and heartbeats make the records that stats
// and the peer directory are counted from; proofs are counted only when
// they meet the difficulty and carry the node key's signature.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeWallet, someAddress, startNetwork, tempDir } from './network_process.mjs';

// A proof as the host makes one: the SHA-256 hex of a proof input, signed
// as text by the node key; the first whose hash `qualifies`.
function mine(nodeKey, qualifies) {
  for (let nonce = 0; ; nonce++) {
    const proof = crypto.createHash('sha256').update(`veltrane:2026-03-01 14:05:09.500 UTC:${nonce}`).digest('hex');
    if (qualifies(proof)) return { proof, publicKey: nodeKey.publicKey, signature: nodeKey.sign(proof) };
  }
}

describe('proofs', () => {
  let network;
  before(async () => { network = await startNetwork({ args: ['--difficulty', '000'] }); });
  after(() => network.stop());

  test('a proof counts once, whether the engine or the dashboard sends it', async () => {
    const payload = mine(makeWallet(), (h) => h.startsWith('000'));
    const engine = await network.post('/api/node/proof', { nodeId: 'node_p1', network: 'testnet', ...payload });
    assert.equal(engine.status, 200, engine.text);
    assert.deepEqual([engine.body.accepted, engine.body.duplicate], [true, false]);
    // The dashboard posts the host's event payload as it came, under `hash`.
    const dashboard = await network.post('/api/node/proof', { nodeId: 'node_p1', network: 'testnet', hash: payload, timestamp: Date.now() });
    assert.equal(dashboard.status, 200, dashboard.text);
    assert.equal(dashboard.body.duplicate, true);
    assert.equal((await network.get('/api/node/stats', { network: 'testnet' })).body.proofs, 1);
  });

  test('proofs that do not verify are refused and not counted', async () => {
    const nodeKey = makeWallet();
    const good = mine(nodeKey, (h) => h.startsWith('000'));
    const weak = mine(nodeKey, (h) => h.startsWith('00') && !h.startsWith('000'));
    const cases = [
      { what: 'below the difficulty', body: weak, status: 422, error: 'PROOF_DIFFICULTY_NOT_MET' },
      { what: "another key's signature", body: { ...good, signature: makeWallet().sign(good.proof) }, status: 401, error: 'INVALID_SIGNATURE' },
      { what: 'the digest bytes signed, not the hex text', body: { ...good, signature: nodeKey.sign(Buffer.from(good.proof, 'hex')) }, status: 401, error: 'INVALID_SIGNATURE' },
      { what: 'upper-case hexadecimal', body: { ...good, proof: good.proof.toUpperCase() }, status: 400, error: 'INVALID_PROOF' },
      { what: 'no signature', body: { proof: good.proof, publicKey: good.publicKey }, status: 400, error: 'INVALID_FIELD' },
      { what: 'a bare hash', body: { hash: good.proof }, status: 400, error: 'INVALID_FIELD' },
    ];
    for (const c of cases) {
      const res = await network.post('/api/node/proof', { nodeId: 'node_p2', network: 'testnet', ...c.body });
      assert.equal(res.status, c.status, `${c.what}: ${res.text}`);
      assert.equal(res.body.error, c.error, c.what);
    }
    assert.equal((await network.get('/api/node/stats')).body.proofs, 1, 'only the proof of the test before counts');
  });
});

describe('node records', () => {
  let network;
  const peersFile = path.join(tempDir(), 'peers.json');
  before(async () => {
    fs.writeFileSync(peersFile, JSON.stringify(['wss://seed.example:9000', { url: 'ws://10.0.0.2:9000' }, 42]));
    network = await startNetwork({ args: ['--peers', peersFile] });
  });
  after(() => network.stop());

  test('registrations and heartbeats are counted in the stats of their network', async () => {
    const wallet = someAddress();
    const registered = await network.post('/api/node/register', { wallet, storageGB: 25, platform: 'desktop', network: 'testnet' });
    assert.equal(registered.status, 200, registered.text);
    assert.match(registered.body.nodeId, /^node_[0-9a-f]{8}-[0-9a-f]{3}$/, 'a node without an id is given one');
    const kept = await network.post('/api/node/register', { nodeId: 'node_keep', wallet: null, storageGB: 0, platform: 'web' });
    assert.equal(kept.body.nodeId, 'node_keep');

    const snapshot = { nodeId: 'node_beat', address: wallet, storage: 10.5, stake: 1, uptime: 2.5, version: '1.0.0', platform: 'desktop', timestamp: Date.now() };
    for (let i = 0; i < 2; i++) assert.equal((await network.post('/api/node/heartbeat', { ...snapshot, network: 'testnet' })).status, 200);
    await network.post('/api/node/heartbeat', { ...snapshot, nodeId: 'node_main', network: 'mainnet' });

    const stats = await network.get('/api/node/stats', { network: 'testnet' });
    assert.deepEqual([stats.body.nodes, stats.body.storage], [3, '35.5 GB']);
    assert.deepEqual([(await network.get('/api/node/stats', { network: 'mainnet' })).body.nodes], [1]);
  });

  test('the peer directory lists the peers file as it is, then the nodes heard from', async () => {
    await network.post('/api/node/heartbeat', { nodeId: 'node_peer', network: 'testnet' });
    const { body } = await network.get('/api/node/peers', { network: 'testnet' });
    assert.deepEqual(body.peers.slice(0, 3), ['wss://seed.example:9000', { url: 'ws://10.0.0.2:9000' }, 42]);
    const nodes = body.peers.slice(3);
    assert.ok(nodes.every((p) => /^ws:\/\/127\.0\.0\.1:\d+\//.test(p.url)), JSON.stringify(nodes));
    assert.equal(nodes[0].nodeId, 'node_peer', 'the latest heard first');
    assert.ok(!nodes.some((p) => p.nodeId === 'node_main'), 'nodes of the other network are not listed');

    fs.writeFileSync(peersFile, '[]');
    assert.equal((await network.get('/api/node/peers')).body.peers.length, nodes.length, 'the file is read at every request');
  });
});
