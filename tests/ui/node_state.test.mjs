// One truthful node state, in Chromium through the real bridge and host,
// against the local test network and the registry's test database: a node
// left running runs again after a reload, a lock and unlock, and a restart of
// the program (engine, host worker and heartbeats together, and the page and
// the host agree); with the network away it keeps running and says it is
// offline, and when the network is back its heartbeats and its registry
// record return by themselves.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openEvents, startBridge } from '../e2e/bridge_process.mjs';
import { startNetwork, tempDir } from '../peers/network/network_process.mjs';
import { startDatabase } from '../peers/registry/database_process.mjs';
import { logMessages, openTab, setStored, text, waitForLogMessage } from './node_pages.mjs';
import { intoDashboard, openBrowser, screenshotDir, uiDirArgs } from './page_harness.mjs';
import { Scope } from '../support/page_fixture.mjs';
import { writeDeployment } from './test_deployment.mjs';

const OUTAGE_MS = 120000;

async function until(what, check, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

describe('the node state after reload, lock, restart and a network outage', () => {
  // One scope for everything started; the bridge and the network are
  // restarted by tests, so their stops take the ones running then.
  const scope = new Scope();
  let network, db, bridge, events, ui, page, dataHome, storageDir, deployment, nodeId;
  const bridgeArgs = () => ['--no-external', ...uiDirArgs(), '--deployment', deployment];

  const hostTicks = () => events.messages.filter((m) => m.event === 'node:tick').length;

  // The network's count of this node's heartbeats, and when it was last heard from.
  const networkNode = () => JSON.parse(fs.readFileSync(network.stateFile, 'utf8')).networks.testnet.nodes?.[nodeId] ?? {};
  const heartbeats = () => networkNode().heartbeats ?? 0;

  // The page says Running, the host beats, and the network has had a new
  // heartbeat within 20 s of `since` (taken, with the count, before the node
  // was started or resumed).
  async function runningEverywhere(why, { since, beats }) {
    await page.waitForFunction(() => document.getElementById('storageStatus').textContent === 'Running', null, { timeout: 10000 });
    assert.equal(await text(page, '#nodeStatus'), 'Running', why);
    const ticks = hostTicks();
    await until(`${why}: the host beating`, () => hostTicks() >= ticks + 2, 10000);
    await until(`${why}: a heartbeat at the network`, () => heartbeats() > beats, Math.max(1000, since + 20000 - Date.now()));
  }
  const markNow = () => ({ since: Date.now(), beats: heartbeats() });

  async function unlock() {
    await intoDashboard(page, bridge.url);
    nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
  }

  before(async () => {
    dataHome = scope.use(fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-node-state-')), (d) => fs.rmSync(d, { recursive: true, force: true }));
    storageDir = path.join(tempDir(), 'Node Storage');
    fs.mkdirSync(storageDir);
    // A test restarts the network too: the stop takes the one running then.
    network = await startNetwork();
    scope.use(null, () => network?.stop());
    db = scope.use(await startDatabase(), (d) => d.stop());
    deployment = writeDeployment({ api: network.url, databaseURL: db.databaseURL });
    bridge = await startBridge(bridgeArgs(), { XDG_DATA_HOME: dataHome });
    scope.use(null, () => bridge?.stop());
    events = openEvents(bridge);
    scope.use(null, () => events?.close());
    await events.ready;
    ui = scope.use(await openBrowser(), (u) => u.browser.close());
    page = ui.page;
    page.on('dialog', (d) => d.dismiss());
    await unlock();
    // Storage allocated and a stake, as the storage modal leaves them.
    assert.equal((await bridge.invoke('storage_allocate', { capacityGb: 1, path: storageDir })).ok, true);
    await page.evaluate((folder) => {
      for (const [key, value] of [['storage_path', folder], ['storage', '1']]) pageStore.setItem(key, value);
    }, storageDir);
    await page.reload();
    await unlock();
    await setStored(page, [['staked', 'staked', 1], ['balance', 'balance', 4]]);
  });
  after(() => scope.close());

  test('started, then a reload: it resumes', async () => {
    await openTab(page, 'node');
    let mark = markNow();
    await page.click('#storageToggle');
    await runningEverywhere('started', mark);
    mark = markNow();
    await page.reload();
    await unlock();
    await waitForLogMessage(page, 'Node resumed');
    await runningEverywhere('after a reload', mark);
  });

  test('locked and unlocked: it resumes', async () => {
    const mark = markNow();
    // The page loads again once what it wrote is kept.
    await Promise.all([page.waitForNavigation(), page.evaluate(() => window.logoutSessions())]);
    await page.waitForFunction(() => document.getElementById('login')?.style.display === 'block');
    await unlock();
    await waitForLogMessage(page, 'Node resumed');
    await runningEverywhere('after lock and unlock', mark);
  });

  test('the program restarted: it resumes, and the status tells how fresh the contact is', async () => {
    events.close();
    const mark = markNow();
    const { port } = bridge;
    assert.equal(await bridge.stop(), 0);
    bridge = await startBridge([...bridgeArgs(), '--port', String(port)], { XDG_DATA_HOME: dataHome });
    events = openEvents(bridge);
    await events.ready;
    await unlock();
    await waitForLogMessage(page, 'Node resumed');
    await runningEverywhere('after a restart', mark);
    await page.waitForFunction(() => /^In touch with the network: last heartbeat acknowledged \d+ s ago$/.test(document.getElementById('nodeNetworkStatus').textContent));
    for (const tab of ['overview', 'node', 'wallet']) {
      await openTab(page, tab);
      await page.screenshot({ path: path.join(screenshotDir, `node-state-${tab}-1200x800.png`) });
    }
  });

  test('the network away for two minutes: still running, offline, and back with heartbeats and registry record by itself', { timeout: 300000 }, async () => {
    const port = new URL(network.url).port;
    const { stateFile } = network;
    const down = Date.now();
    await network.stop();
    // Offline within one heartbeat (30 s apart), the node still running on page and host.
    await page.waitForFunction(() => document.getElementById('nodeNetworkStatus').textContent.startsWith('Offline: network unreachable since'), null, { timeout: 40000 });
    const ticks = hostTicks();
    await until('the host beating while offline', () => hostTicks() >= ticks + 2, 10000);
    assert.deepEqual([await text(page, '#storageStatus'), await text(page, '#nodeStatus')], ['Running', 'Running']);
    // A reload while the network is away: the registry adapter cannot register now.
    await page.reload();
    await unlock();
    await waitForLogMessage(page, 'Node resumed');
    await page.waitForFunction(() => document.getElementById('nodeNetworkStatus').textContent.startsWith('Offline'), null, { timeout: 40000 });
    await page.waitForTimeout(Math.max(0, OUTAGE_MS - (Date.now() - down)));

    const beats = heartbeats();
    network = await startNetwork({ stateFile, args: ['--port', port] });
    const back = Date.now();
    await until('heartbeats again', () => heartbeats() > beats, 60000);
    await page.waitForFunction(() => document.getElementById('nodeNetworkStatus').textContent.startsWith('In touch'), null, { timeout: 10000 });
    const record = await until('the registry record again', async () => {
      const r = await db.get(`testnet/nodes/${nodeId}`);
      return r && r.lastSeen >= back && r;
    }, 60000 - (Date.now() - back));
    assert.equal(record.status, 'online');
    const lines = await logMessages(page);
    assert.ok(lines.includes('Network reachable again'), lines.slice(-10).join('\n'));
    assert.ok(!lines.some((l) => l.includes('Node stopped')), 'the node was never stopped');
    assert.deepEqual(ui.errors, []);
  });
});
