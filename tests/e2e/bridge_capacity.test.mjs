// The bridge stays available to its owner while other local processes, which
// hold no token, open sockets and send slowly or nothing at all.
import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import { openEvents, owned, startBridge } from './bridge_process.mjs';

// A raw socket that records what the server sends and when it closes.
function rawSocket(port) {
  const socket = net.connect(port, '127.0.0.1');
  const state = { socket, data: '', closed: false };
  state.connected = new Promise((resolve) => socket.on('connect', resolve));
  state.done = new Promise((resolve) => socket.on('close', () => { state.closed = true; resolve(); }));
  socket.on('data', (d) => { state.data += d; });
  socket.on('error', () => {});
  return state;
}

// An invoke on the given agent (kept-alive connections), as the pages send them.
function invokeOn(agent, bridge, cmd) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        agent, host: '127.0.0.1', port: bridge.port, method: 'POST', path: '/__bridge/invoke',
        headers: { Host: `127.0.0.1:${bridge.port}`, 'X-Veltrane-Token': bridge.token, 'Content-Type': 'application/json' },
      },
      (res) => {
        let body = '';
        res.on('data', (d) => { body += d; });
        res.on('end', () => resolve({ status: res.statusCode, body: JSON.parse(body), socket: req.socket }));
      },
    );
    req.on('error', reject);
    req.end(JSON.stringify({ cmd }));
  });
}

describe('bridge capacity against strangers', () => {
  let bridge;
  before(async () => { bridge = await startBridge(['--no-external']); });
  after(async () => { await bridge.stop(); });

  test('strangers trickling their headers hold up nothing and are cut off at the head deadline', async () => {
    const slow = Array.from({ length: 100 }, () => rawSocket(bridge.port));
    await Promise.all(slow.map((s) => s.connected));
    for (const s of slow) s.socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${bridge.port}\r\nX-Slow: `);
    const trickle = setInterval(() => { for (const s of slow) if (!s.closed) s.socket.write('a'); }, 2000);
    try {
      const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
      for (let i = 0; i < 20; i++) {
        const answer = await invokeOn(agent, bridge, 'plugin:app|version');
        assert.deepEqual([answer.status, answer.body], [200, { ok: true, value: '0.1.3' }]);
      }
      agent.destroy();
      await Promise.all(slow.map((s) => s.done));
    } finally {
      clearInterval(trickle);
    }
    // Each was told why before the server closed it.
    assert.ok(slow.every((s) => s.data.startsWith('HTTP/1.1 408 ')), slow.map((s) => s.data.slice(0, 20)).join('|'));
  });

  test('past the connection caps strangers make way; the owner keeps its connection and gets new ones', async () => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const first = await invokeOn(agent, bridge, 'plugin:app|version');
    assert.equal(first.status, 200);

    const idle = Array.from({ length: 450 }, () => rawSocket(bridge.port));
    await Promise.all(idle.map((s) => s.connected));
    await new Promise((r) => setTimeout(r, 500));

    const again = await invokeOn(agent, bridge, 'plugin:app|version');
    assert.equal(again.status, 200);
    assert.equal(again.socket, first.socket, 'the owner’s kept-alive connection was not dropped');
    const fresh = new http.Agent({ keepAlive: false });
    assert.equal((await invokeOn(fresh, bridge, 'plugin:app|version')).status, 200);
    assert.ok(idle.filter((s) => s.closed).length >= idle.length - 384 + 1, 'the oldest strangers were closed');
    for (const s of idle) s.socket.destroy();
    agent.destroy();
  });

  test('held event streams are capped and never hold up commands', async () => {
    const streams = Array.from({ length: 16 }, () => openEvents(bridge));
    await Promise.all(streams.map((s) => s.ready));
    const extra = await new Promise((resolve, reject) => {
      http.get({
        host: '127.0.0.1', port: bridge.port, path: owned(bridge, `/__bridge/events?token=${bridge.token}`),
      }, (res) => { res.resume(); resolve(res.statusCode); }).on('error', reject);
    });
    assert.equal(extra, 503);
    assert.deepEqual(await bridge.invoke('plugin:app|version'), { ok: true, value: '0.1.3' });
    await bridge.invoke('node_start');
    await Promise.all(streams.map((s) => s.until((m) => m.some((e) => e.event === 'node:tick'))));
    await bridge.invoke('node_stop');
    for (const s of streams) s.close();
    // A closed stream frees its place.
    let reopened;
    for (let i = 0; i < 50 && !reopened; i++) {
      const candidate = openEvents(bridge);
      const res = await candidate.ready;
      if (res.statusCode === 200) reopened = candidate;
      else await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(reopened, 'a stream opens again once others closed');
    reopened.close();
  });
});
