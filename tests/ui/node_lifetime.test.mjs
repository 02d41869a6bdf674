// The node works whenever the program runs: through the real bridge against
// the test network and the registry's database, with every page closed (the
// program's own background page in Chromium takes over), with two pages open
// (one engine between them), and after a restart with nobody unlocking.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { startBridge } from '../e2e/bridge_process.mjs';
import { tempDir } from '../peers/network/network_process.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { setStored } from './node_pages.mjs';
import { intoDashboard, uiDirArgs } from './page_harness.mjs';

// The background page's browser profile goes to a cache folder of the test's own.
process.env.XDG_CACHE_HOME = tempDir();
const BACKGROUND = ['--background-browser', '/usr/bin/chromium'];

async function until(what, check, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

describe('the node without a page of its own, against the test network', () => {
  let f, nodeId;
  const node = () => JSON.parse(fs.readFileSync(f.network.stateFile, 'utf8')).networks.testnet.nodes[nodeId] ?? {};
  const heartbeats = () => node().heartbeats ?? 0;
  const holds = (page) => page.evaluate(() => window.EngineLease.here()).catch(() => false);

  before(async () => {
    f = await pageFixture({ network: true, database: true, bridgeArgs: BACKGROUND });
    // 25 GB set aside, as the storage panel does it.
    const allocated = await f.pages.bridge.invoke('storage_allocate', { capacityGb: 25, path: tempDir() });
    assert.equal(allocated.ok, true, JSON.stringify(allocated));
    const { page } = f;
    await intoDashboard(page, f.url);
    await page.waitForFunction(() => window.state.storagePath !== '' && window.state.storage === 25);
    await setStored(page, [['staked', 'staked', 1]]);
    await page.evaluate(() => window.startNode());
    await page.waitForFunction(() => typeof window.state.networkAckAt === 'number', null, { timeout: 20000 });
    nodeId = await page.evaluate(async () => {
      await pageStore.flushed();
      return pageStore.getItem('node_id');
    });
    await until('the first heartbeat', () => heartbeats() >= 1, 20000);
  });
  after(() => f?.stop());

  test('every page closed: the program\'s own page takes over; heartbeats keep coming and the registry record stays fresh', async () => {
    await f.page.evaluate(() => pageStore.flushed());
    await f.page.close();
    const closedAt = Date.now();
    const before = heartbeats();
    await until('two heartbeats with no page open', () => heartbeats() >= before + 2, 75000);
    const record = await f.db.get(`testnet/nodes/${nodeId}`);
    assert.ok(record.lastSeen > closedAt, `the record was last touched ${closedAt - record.lastSeen} ms before the page closed`);
    assert.equal(record.status, 'online');
  });

  test('two pages open: one engine between them; when its page closes the other takes over within 10 s', async () => {
    if (!f.page.isClosed()) await f.page.close();
    const pages = [await f.ui.context.newPage(), await f.ui.context.newPage()];
    for (const page of pages) await intoDashboard(page, f.url);
    // The background page steps aside for them.
    await until('one of the pages to run the engine', async () => (await holds(pages[0])) || (await holds(pages[1])), 20000);

    const before = heartbeats();
    const startedAt = Date.now();
    let both = 0;
    while (Date.now() - startedAt < 75000) {
      const [a, b] = [await holds(pages[0]), await holds(pages[1])];
      if (a && b) both += 1;
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    assert.equal(both, 0, 'both pages ran the engine at once');
    const sent = heartbeats() - before;
    // One engine beats every 30 to 35 s (its ticks come every 5 s): two or
    // three in 75 s; two engines would send four or more.
    assert.ok(sent >= 2 && sent <= 3, `${sent} heartbeats in 75 s`);

    const holder = (await holds(pages[0])) ? 0 : 1;
    const other = pages[1 - holder];
    await pages[holder].close();
    const closedAt = Date.now();
    await until('the other page to take over', () => holds(other), 10000);
    assert.ok(Date.now() - closedAt <= 10000);
    await other.close();
  });

  test('restarted with the node left running: it reports again within 60 s with nobody unlocking; a transfer still needs the PIN', async () => {
    await f.pages.bridge.stop();
    const bridge = await startBridge(
      ['--no-external', ...uiDirArgs(), '--deployment', f.deployment, ...BACKGROUND],
      { XDG_DATA_HOME: f.pages.dataHome },
    );
    try {
      const before = heartbeats();
      await until('a heartbeat after the restart', () => heartbeats() > before, 60000);
      const signed = await bridge.invoke('sign_transaction', { message: 'a transfer' });
      assert.deepEqual(signed, { ok: false, error: 'WALLET_NOT_INITIALIZED' });
    } finally {
      await bridge.stop();
    }
  });
});
