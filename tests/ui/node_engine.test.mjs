// The node engine and the peer list in Chromium: in desktop mode through the
// real bridge and host (proofs made quickly through the bridge's difficulty
// seam) against the local test network; in web mode from a plain static
// server, where only the page's own origin may be called.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { tempDir } from '../peers/network/network_process.mjs';
import { setStored } from './node_pages.mjs';
import { intoDashboard } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { countIntervals } from './page_timers.mjs';
import { closedPort } from './test_deployment.mjs';

// Before the page's own scripts: the engine's log lines collected.
function watchPage() {
  window.__engineLog = [];
  window.addEventListener('node:runtime-log', (e) => window.__engineLog.push(`${e.detail.level}: ${e.detail.message}`));
}

const engineLog = (page) => page.evaluate(() => window.__engineLog);
const waitForLog = (page, line, timeout = 15000) =>
  page.waitForFunction((l) => window.__engineLog.includes(l), line, { timeout });

// Polls until the condition holds (ten seconds at most).
async function until(condition, timeout = 10000) {
  for (const end = Date.now() + timeout; !condition(); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() > end) throw new Error('timed out waiting');
  }
}

const listed = Array.from({ length: 12 }, (_, i) => `ws://10.1.0.${i + 1}:7070`);

describe('node engine and peer list, desktop mode, against the test network', () => {
  const folder = tempDir();
  const peersFile = path.join(folder, 'peers.json');
  let f, network, pages, ui, page;
  const networkNode = (nodeId) => JSON.parse(fs.readFileSync(network.stateFile, 'utf8')).networks.testnet.nodes[nodeId];

  before(async () => {
    // The directory lists junk among 12 good addresses: a number, another
    // scheme, a repeat and a record carrying its address in `ws`.
    fs.writeFileSync(peersFile, JSON.stringify([7, 'http://10.1.0.99', listed[0], ...listed.slice(0, 3), { ws: listed[3] }, ...listed.slice(4)]));
    // One proof attempt in 16 qualifies, so proofs come within seconds.
    f = await pageFixture({
      network: { args: ['--peers', peersFile, '--difficulty', '0'] },
      bridgeArgs: ['--node-difficulty', '0'],
      initScripts: [watchPage, countIntervals],
      open: 'dashboard',
    });
    ({ network, pages, ui, page } = f);
  });
  after(async () => {
    await page?.evaluate(() => window.Worker.stop()).catch(() => {});
    await f?.stop();
  });

  test('the page publishes the engine as Worker and the peer list as P2P', async () => {
    assert.deepEqual(
      await page.evaluate(() => [typeof window.Worker.start, typeof window.Worker.NodeIdentity.getNodeId, typeof window.P2P.getPeers]),
      ['function', 'function', 'function'],
    );
    assert.deepEqual(ui.errors, []);
  });

  test('the peer list at load: the directory\'s first 8 WebSocket addresses, stored, and the peer count', async () => {
    await page.waitForFunction(() => JSON.parse(pageStore.getItem('vtn_peers') || '[]').length > 0);
    const { peers, stored, count } = await page.evaluate(() => ({
      peers: window.P2P.getPeers(),
      stored: JSON.parse(pageStore.getItem('vtn_peers')),
      count: window.state.peers,
    }));
    assert.deepEqual(peers.map((p) => p.url), listed.slice(0, 8));
    assert.deepEqual(stored, peers);
    assert.ok(peers.every((p) => Math.abs(p.lastSeen - Date.now()) < 60000));
    assert.equal(count, 8);
  });

  test('a start counts none of the time before it; a real 5 s tick then advances uptime, blocks and rewards', async () => {
    await page.evaluate(() => pageStore.setItem('blocks', '0'));
    await intoDashboard(page, pages.url);
    // The host's storage status, read as the dashboard opens, is in: it sets the capacity too.
    await page.waitForFunction(() => window.state.storagePath !== '');
    // The worked example's allocation.
    await setStored(page, [['staked', 'staked', 1], ['claimable', 'claimable', 0], ['storage', 'storage', 25]]);
    const first = await page.evaluate(async () => {
      const s = window.state;
      s.uptime = 10; // ten hours run before
      s.lastTick = Date.now() - 10 * 3600 * 1000; // the previous run ended ten hours ago: no running time
      s.nodeRunning = true; // as the node controls do before starting the engine
      window.Worker.start();
      await pageStore.flushed(); // the tick's reward is in the book
      return { uptime: s.uptime, blocks: s.blocks, claimable: s.claimable, lastTick: s.lastTick, storage: s.storage };
    });
    assert.equal(first.storage, 25);
    assert.ok(Math.abs(first.uptime - 10) < 1e-5, `uptime ${first.uptime}: the ten stopped hours are not uptime`);
    assert.equal(first.blocks, 1, 'nor blocks');
    assert.ok(first.claimable < 1e-8, `claimable ${first.claimable}: nor reward`);
    const lines = await engineLog(page);
    for (const line of [
      'info: Reward pending +0.000000 VELT | Claimable 0.000000 VELT',
      'info: Runtime 10.00h | Blocks 1 | Peers 8 | Claimable 0.000000 VELT',
      'info: Worker runtime started',
    ]) assert.ok(lines.includes(line), `${line}\nnot in\n${lines.join('\n')}`);

    await page.waitForFunction((b) => window.state.blocks > b, first.blocks, { timeout: 8000 });
    const second = await page.evaluate(async () => {
      await pageStore.flushed();
      const s = window.state;
      return {
        uptime: s.uptime, blocks: s.blocks, claimable: s.claimable, earned: s.earned, lastTick: s.lastTick,
        stored: ['blocks', 'node_last_tick', 'claimable', 'peers'].map((k) => pageStore.getItem(k)),
      };
    });
    const seconds = (second.lastTick - first.lastTick) / 1000;
    assert.ok(seconds >= 4.5 && seconds < 7, `the tick came after ${seconds} s`);
    assert.equal(second.blocks, first.blocks + 1);
    // Counted on the page's monotonic clock: the wall clock's 5 s, within a few milliseconds.
    const counted = (second.uptime - first.uptime) * 3600;
    assert.ok(Math.abs(counted - seconds) < 0.05, `uptime grew by ${counted} s, the wall clock by ${seconds} s`);
    const accrued = second.claimable - first.claimable;
    // The worked example: 10 h and 25 GB earn 0.001415 VELT an hour, here for about 5 s.
    assert.ok(accrued > 0.0000015 && accrued < 0.0000025, `accrued ${accrued}`);
    assert.deepEqual(second.stored, [String(second.blocks), String(second.lastTick), String(second.claimable), '8']);
  });

  test('the heartbeat reaches the test network with the node snapshot', async () => {
    await waitForLog(page, 'info: Heartbeat sent');
    const { nodeId, address } = await page.evaluate(() => ({ nodeId: window.Worker.NodeIdentity.getNodeId(), address: window.state.address }));
    assert.match(nodeId, /^node_[0-9a-f]{8}-[0-9a-f]{3}$/);
    const node = networkNode(nodeId);
    assert.equal(node.heartbeats, 1);
    assert.deepEqual(
      { wallet: node.wallet, storageGB: node.storageGB, stake: node.stake, version: node.version, platform: node.platform },
      { wallet: address, storageGB: 25, stake: 1, version: '1.0.0', platform: 'desktop' },
    );
  });

  test('only time run counts: a clock set a day forward while the node runs adds no uptime and no reward', async () => {
    const read = () => page.evaluate(async () => {
      await pageStore.flushed();
      const s = window.state;
      return { uptime: s.uptime, claimable: s.claimable, blocks: s.blocks };
    });
    const before = await read();
    // The page's clock (the engine's and the ticker's wall clock) jumps a day on.
    await page.evaluate(() => {
      window.__realNow = Date.now;
      Date.now = () => window.__realNow.call(Date) + 24 * 3600 * 1000;
    });
    try {
      await page.waitForFunction((b) => window.state.blocks >= b + 2, before.blocks, { timeout: 15000 });
      const after = await read();
      const hours = after.uptime - before.uptime;
      assert.ok(hours > 0 && hours < 20 / 3600, `uptime grew by ${hours * 3600} s`);
      assert.ok(after.blocks - before.blocks <= 4, `${after.blocks - before.blocks} blocks`);
      // At most 20 s of the worked example's 0.001415 VELT an hour.
      assert.ok(after.claimable - before.claimable < 0.0000079, `accrued ${after.claimable - before.claimable}`);
    } finally {
      await page.evaluate(() => { Date.now = window.__realNow; });
    }
  });

  test('a proof made and signed by the host reaches the test network, which verifies and counts it', async () => {
    await waitForLog(page, 'info: Node proof submitted', 120000);
    const nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
    assert.ok(networkNode(nodeId).proofs >= 1);
    const stats = await network.get('/api/node/stats', { network: 'testnet' });
    assert.ok(stats.body.proofs >= 1, JSON.stringify(stats.body));
  });

  test('a heartbeat answered after a stop tells nothing of the next run, which sends its own at once', async () => {
    // A network that holds heartbeats until told, then drops them unanswered.
    const held = [];
    const server = http.createServer((req, res) => {
      if (req.url.startsWith('/api/node/heartbeat')) held.push(req);
      else res.writeHead(404).end();
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${server.address().port}`;
    // The engine runs in one page at a time: the fresh page's own.
    await page.evaluate(() => window.Worker.stop());
    const fresh = await ui.context.newPage();
    try {
      await intoDashboard(fresh, pages.url);
      await fresh.evaluate((b) => {
        window.Worker.init(window.state, b);
        window.state.nodeRunning = true;
        window.Worker.start();
      }, base);
      await until(() => held.length === 1);
      // Stopped and started again while the first run's heartbeat is on its way.
      await fresh.evaluate(() => {
        window.Worker.stop();
        window.Worker.start();
      });
      for (const req of held.splice(0)) req.socket.destroy();
      await until(() => held.length === 1); // the new run's own heartbeat
      await fresh.waitForTimeout(500);
      const contact = await fresh.evaluate(() => ({
        offline: window.state.networkOfflineSince ?? null,
        failed: window.__engineLog.filter((l) => l === 'error: Heartbeat failed').length,
      }));
      assert.deepEqual(contact, { offline: null, failed: 0 }, 'the stopped run\'s failure is not this run\'s');
    } finally {
      await fresh.evaluate(() => window.Worker.stop()).catch(() => {});
      for (const req of held) req.socket.destroy();
      server.close();
      await fresh.close();
    }
  });

  test('after 50 starts and stops: one tick timer, one peer timer, a heartbeat for the run under way, and the host follows the last command', async () => {
    await page.evaluate(() => window.Worker.stop());
    // A fresh page, which has sent no heartbeat yet.
    const fresh = await ui.context.newPage();
    await intoDashboard(fresh, pages.url);
    const nodeId = await fresh.evaluate(async () => {
      window.__hostTicks = 0;
      window.__VELTRANE__.event.listen('node:tick', () => { window.__hostTicks += 1; });
      // A node left running resumed with the dashboard: stopped, its heartbeat answered.
      window.Worker.stop();
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return window.Worker.NodeIdentity.getNodeId();
    });
    const heartbeatsBefore = networkNode(nodeId).heartbeats;
    const idle = await fresh.evaluate(() => window.__liveIntervals());
    const started = await fresh.evaluate(() => {
      window.state.nodeRunning = true;
      for (let i = 0; i < 50; i++) {
        window.Worker.start();
        window.Worker.stop();
      }
      window.Worker.start();
      window.Worker.start();
      return {
        timers: window.__liveIntervals(),
        starts: window.__engineLog.filter((l) => l === 'info: Worker runtime started').length,
      };
    });
    // The tick, the peer list and the engine lease's renewal.
    assert.deepEqual(started, { timers: idle + 3, starts: 51 });

    await fresh.waitForFunction(() => window.__hostTicks >= 2, null, { timeout: 10000 });
    await waitForLog(fresh, 'info: Heartbeat sent');
    await fresh.waitForTimeout(1000);
    assert.equal(networkNode(nodeId).heartbeats, heartbeatsBefore + 1, 'the 50 runs stopped before the engine lease came sent none');

    await fresh.evaluate(() => window.Worker.stop());
    assert.equal(await fresh.evaluate(() => window.__liveIntervals()), idle);
    await fresh.waitForTimeout(2000); // the host's worker sees the stop within a beat
    const ticks = await fresh.evaluate(() => window.__hostTicks);
    await fresh.waitForTimeout(2500);
    assert.equal(await fresh.evaluate(() => window.__hostTicks), ticks, 'the host beats no more');
    await fresh.close();
  });

  test('a network that cannot be reached: a failed heartbeat is logged, the stored peer list is kept', async () => {
    await page.evaluate(() => window.Worker.stop());
    // A fresh page: no heartbeat sent from it yet.
    const fresh = await ui.context.newPage();
    const warnings = [];
    fresh.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    await intoDashboard(fresh, pages.url);
    await fresh.waitForFunction(() => window.P2P.getPeers().length === 8);
    const gone = `http://127.0.0.1:${await closedPort()}`;
    await fresh.evaluate((base) => {
      window.Worker.init(window.state, base);
      window.state.nodeRunning = true;
      window.Worker.start();
    }, gone);
    await waitForLog(fresh, 'error: Heartbeat failed');
    await fresh.waitForFunction(() => window.state.nodeRunning === true);
    assert.ok(warnings.some((w) => w.startsWith('Node error: Heartbeat failed')), warnings.join('\n'));
    assert.ok(warnings.some((w) => w.startsWith('Peer bootstrap failed')), warnings.join('\n'));
    assert.deepEqual(await fresh.evaluate(() => [window.P2P.getPeers().length, JSON.parse(pageStore.getItem('vtn_peers')).length]), [8, 8]);
    assert.ok(!(await engineLog(fresh)).includes('info: Heartbeat sent'));
    await fresh.evaluate(() => window.Worker.stop());
    await fresh.close();
  });

  test('a directory that answers an error record without peers empties the list and the peer count', async () => {
    await page.waitForFunction(() => window.P2P.getPeers().length === 8);
    fs.writeFileSync(peersFile, 'not json'); // the network answers 503 with an error record
    await page.evaluate((base) => window.Worker.init(window.state, base), network.url);
    await page.waitForFunction(() => pageStore.getItem('vtn_peers') === '[]');
    assert.deepEqual(await page.evaluate(() => [window.P2P.getPeers(), window.state.peers]), [[], 0]);
  });
});

describe('node engine, web mode', () => {
  let f, pages, ui;
  before(async () => {
    f = await pageFixture({ web: true, initScripts: [watchPage, countIntervals] });
    ({ pages, ui } = f);
  });
  after(() => f?.stop());

  test('only the page\'s own origin is called; the engine ticks either way', async () => {
    const { page } = ui;
    const requests = [];
    page.on('request', (r) => requests.push(`${r.method()} ${r.url()}`));
    await intoDashboard(page, pages.url);
    await page.evaluate(() => {
      window.state.nodeRunning = true;
      window.Worker.start();
    });
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.state.blocks >= 1), true);
    assert.deepEqual(requests.filter((r) => r.includes('/api/')), [], 'the built-in API base is another origin');
    assert.deepEqual(await page.evaluate(() => window.Worker.NodeIdentity.snapshot().platform), 'web');

    // Pointed at its own origin, the engine's peer list asks there.
    await page.evaluate(() => window.Worker.init(window.state, window.location.origin));
    await page.waitForTimeout(500);
    assert.deepEqual(requests.filter((r) => r.includes('/api/')), [`GET ${new URL(pages.url).origin}/api/node/peers?network=testnet`]);
    await page.evaluate(() => window.Worker.stop());
    assert.deepEqual(ui.errors, []);
  });
});
