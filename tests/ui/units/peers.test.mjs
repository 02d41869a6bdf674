// The peer list under Node: normalising directory answers and the stored
// list, the health figures, and what a page with the status elements shows.
import './local_storage.mjs';
import './fake_document.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { MAX_PEERS, P2P, directoryPeers, networkHealth, networkStatusText, normalizePeers } from '../../../ui/p2p.js';

beforeEach(() => localStorage.clear());

const NOW = 1_770_000_000_000;
const urls = (list) => list.map((p) => p.url);
const numbered = (n, scheme = 'ws') => Array.from({ length: n }, (_, i) => `${scheme}://10.0.0.${i + 1}:7070`);

test('normalising: WebSocket addresses only, each once, the first 8, renewed as seen now', () => {
  const cases = [
    ['12 distinct addresses keep the first 8', numbered(12), numbered(8)],
    ['exactly 8', numbered(8, 'wss'), numbered(8, 'wss')],
    [
      'duplicates are dropped before counting, the first occurrence stays',
      [numbered(3)[0], numbered(3)[0], ...numbered(12).slice(1)],
      numbered(8),
    ],
    [
      'other schemes and non-text entries are dropped before counting',
      [42, 'http://10.9.9.9', null, 'https://10.9.9.9', ...numbered(4), 'ftp://x', ['ws://in-a-list'], true, { url: 7 }, ...numbered(12).slice(4)],
      numbered(8),
    ],
    [
      'records carry the address in url, else in ws',
      [{ url: 'ws://a' }, { ws: 'wss://b' }, { url: 'wss://c', ws: 'ws://ignored' }, { nodeId: 'n1' }, { url: null, ws: 'ws://d' }],
      ['ws://a', 'wss://b', 'wss://c', 'ws://d'],
    ],
    ['a url present but not a WebSocket address is not replaced by ws', [{ url: 'http://a', ws: 'ws://b' }], []],
    ['the scheme is compared exactly', ['WS://upper', ' ws://leading-blank', 'ws:/one-slash', 'wss://ok'], ['wss://ok']],
    ['same host, different text: both kept', ['ws://a:1', 'ws://a:1/'], ['ws://a:1', 'ws://a:1/']],
    ['no list at all reads as empty', { peers: numbered(2) }, []],
    ['nothing', undefined, []],
  ];
  for (const [why, items, expected] of cases) {
    const list = normalizePeers(items, NOW);
    assert.deepEqual(urls(list), expected, why);
    assert.ok(list.every((p) => p.lastSeen === NOW && Object.keys(p).join() === 'url,lastSeen'), why);
  }
  assert.equal(MAX_PEERS, 8);
});

test('a directory answer: its peers; none when it has no peers member; an error when it is no directory', () => {
  assert.deepEqual(urls(directoryPeers({ network: 'testnet', peers: [...numbered(12), { url: 'ws://x' }] }, NOW)), numbered(8));
  for (const answer of [{ error: 'NOT_FOUND' }, { peers: null }, {}]) assert.deepEqual(directoryPeers(answer, NOW), [], JSON.stringify(answer));
  for (const answer of [null, 'ws://a', 42, [numbered(1)], { peers: 'ws://a' }, { peers: { url: 'ws://a' } }]) {
    assert.throws(() => directoryPeers(answer, NOW), TypeError, JSON.stringify(answer));
  }
});

test('network health and status by peer count', () => {
  const cases = [
    // peers, online → health, status
    [8, true, 96, 'Healthy'],
    [12, true, 100, 'Healthy'],
    [5, true, 60, 'Healthy'],
    [4, true, 48, 'Weak'],
    [1, true, 12, 'Weak'],
    [0, true, 0, 'Idle'],
    [8, false, 0, 'Offline'],
    [0, false, 0, 'Offline'],
  ];
  for (const [count, online, health, status] of cases) {
    assert.deepEqual([networkHealth(count, online), networkStatusText(count, online)], [health, status], `${count} peers, ${online ? 'online' : 'offline'}`);
  }
});

test('the stored list: loaded and normalised; a damaged one reads as empty; copies handed out', async () => {
  const stored = [{ url: 'ws://a', lastSeen: 1 }, 'wss://b', { url: 'ws://a' }, 'http://c'];
  localStorage.setItem('vtn_peers', JSON.stringify(stored));
  await P2P.init(null, '');
  const peers = P2P.getPeers();
  assert.deepEqual(urls(peers), ['ws://a', 'wss://b']);
  assert.ok(peers.every((p) => p.lastSeen > 1), 'renewed when loaded');
  peers[0].url = 'ws://changed';
  peers.pop();
  assert.deepEqual(urls(P2P.getPeers()), ['ws://a', 'wss://b'], 'the list itself is untouched');
  assert.equal(localStorage.getItem('vtn_peers'), JSON.stringify(stored), 'loading does not rewrite the store');

  for (const damaged of ['not json', '{"url":"ws://a"}', '"ws://a"', 'null']) {
    localStorage.setItem('vtn_peers', damaged);
    await P2P.init(null, '');
    assert.deepEqual(P2P.getPeers(), [], damaged);
  }
});

test('a page with the status elements: without a network to ask, the list shows offline', async () => {
  const make = (id) => {
    const el = document.createElement('div');
    el.id = id;
    document.body.appendChild(el);
    return el;
  };
  const [count, bar, status] = ['peerCount', 'networkHealth', 'networkStatus'].map(make);
  localStorage.setItem('vtn_peers', JSON.stringify(numbered(5)));
  // No page origin under Node, so no API base the list may call.
  await P2P.init(null, '');
  assert.deepEqual([count.textContent, bar.style.width, status.textContent], ['5', '0%', 'Offline']);
});
