// The page store is the host's (a database in the data folder), not the
// browser origin's: a restart on another port, in a browser that never saw
// the first address, shows the same figures, ledger and settings; the origin
// keeps nothing; a damaged store or a full disk is told on the page and
// nothing is shown as saved.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { startAnnounced } from '../announced_process.mjs';
import { startBridge, underWine } from '../e2e/bridge_process.mjs';
import { Scope } from '../support/page_fixture.mjs';
import { intoDashboard, openBrowser, uiDirArgs } from './page_harness.mjs';
import { writeDeployment } from './test_deployment.mjs';

const scope = new Scope();
after(() => scope.close());

const temporaryHome = () => scope.use(fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-store-')), (dir) => fs.rmSync(dir, { recursive: true, force: true }));
const bridgeArgs = () => ['--no-external', '--deployment', writeDeployment(), ...uiDirArgs()];

// What a person sees of the open book, the ledger and a setting, and what
// the browser origin's own storage holds.
const shown = (page) => page.evaluate(async () => {
  await window.pageStore.flushed();
  const s = window.state;
  return {
    figures: [s.balance, s.staked, s.claimable, s.earned],
    network: s.network,
    ledger: JSON.parse(window.pageStore.getItem(`ledger::${s.address}`) ?? '[]').map((e) => [e.type, e.amount, e.meta?.network]),
    tour: window.pageStore.getItem('walkthrough_done'),
    // The registry's database client keeps its own connection hints there.
    originKeys: Object.keys(localStorage).filter((k) => !k.startsWith('firebase:')),
  };
});

test('a restart on another port, in a fresh browser, shows the same figures, ledger and settings', async () => {
  const dataHome = temporaryHome();
  const start = async () => {
    const bridge = await startBridge(bridgeArgs(), { XDG_DATA_HOME: dataHome });
    const ui = await openBrowser();
    return { bridge, ui, stop: async () => { await ui.browser.close(); await bridge.stop(); } };
  };

  const first = await start();
  let before;
  try {
    await intoDashboard(first.ui.page, first.bridge.url);
    const testnet = await shown(first.ui.page);
    assert.deepEqual(testnet.figures, [1, 0, 0, 0]);
    assert.deepEqual(testnet.ledger, [['opening', 1, 'testnet']]);
    assert.deepEqual(testnet.originKeys, [], 'the origin keeps nothing of ours');
    await first.ui.page.evaluate(() => window.switchNetwork());
    before = { testnet, mainnet: await shown(first.ui.page) };
    assert.equal(before.mainnet.network, 'mainnet');
  } finally {
    await first.stop();
  }

  const second = await start();
  try {
    assert.notEqual(second.bridge.port, first.bridge.port, 'a new port: a new origin');
    await intoDashboard(second.ui.page, second.bridge.url);
    assert.deepEqual(await shown(second.ui.page), before.mainnet);
    await second.ui.page.evaluate(() => window.switchNetwork());
    assert.deepEqual(await shown(second.ui.page), before.testnet);
  } finally {
    await second.stop();
  }
});

test('two pages append to one ledger and write at once: both pages, a page opened later and the host agree', async () => {
  const dataHome = temporaryHome();
  const bridge = scope.use(await startBridge(bridgeArgs(), { XDG_DATA_HOME: dataHome }), (b) => b.stop());
  const { browser, context, page: first } = await openBrowser();
  scope.use(browser, (b) => b.close());
  await intoDashboard(first, bridge.url);
  const second = await context.newPage();
  await intoDashboard(second, bridge.url);
  const burst = (page, name) => page.evaluate(async (who) => {
    for (let i = 0; i < 40; i++) {
      window.RewardLedger.add({ type: 'test', source: who, amount: i });
      window.pageStore.setItem(`figure_${who}`, String(i));
      if (i % 7 === 0) await new Promise((r) => setTimeout(r, 1));
    }
    await window.pageStore.flushed();
  }, name);
  await Promise.all([burst(first, 'first'), burst(second, 'second')]);
  const view = (page) => page.evaluate(() => {
    const ledger = JSON.parse(window.pageStore.getItem(`ledger::${window.state.address}`));
    return {
      ids: ledger.map((e) => e.id).sort(),
      bySource: ['first', 'second'].map((who) => ledger.filter((e) => e.source === who).map((e) => e.amount)),
      figures: [window.pageStore.getItem('figure_first'), window.pageStore.getItem('figure_second')],
    };
  });
  const third = await context.newPage();
  await intoDashboard(third, bridge.url);
  const seen = await view(third);
  const order = Array.from({ length: 40 }, (_, i) => i);
  assert.deepEqual(seen.bySource, [order, order], 'each page\'s entries, in its order, once');
  assert.deepEqual(seen.figures, ['39', '39']);
  for (const page of [first, second]) await page.waitForFunction((n) => JSON.parse(window.pageStore.getItem(`ledger::${window.state.address}`)).length === n, seen.ids.length);
  assert.deepEqual(await view(first), seen);
  assert.deepEqual(await view(second), seen);
});

test('a damaged store is told on the page and left as it is', async () => {
  const dataHome = temporaryHome();
  const file = path.join(dataHome, 'veltrane', 'node', 'data', 'pages.sqlite3');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const damaged = `{"balance":"777777"}${' '.repeat(4000)}`;
  fs.writeFileSync(file, damaged);
  const bridge = scope.use(await startBridge(bridgeArgs(), { XDG_DATA_HOME: dataHome }), (b) => b.stop());
  const { browser, page } = await openBrowser();
  scope.use(browser, (b) => b.close());
  await page.goto(bridge.url);
  await page.waitForFunction(() => [...document.querySelectorAll('.toast.error')].some((t) => t.textContent.includes('pages.sqlite3')));
  const told = await page.$$eval('.toast.error', (els) => els.map((e) => e.textContent));
  assert.ok(told.includes('Not saved: the records file (pages.sqlite3 in the data folder) is damaged; it is kept as it is'), told.join('\n'));
  assert.equal(await page.evaluate(() => window.pageStore.getItem('balance')), null, 'nothing of the damaged file is read as figures');
  assert.equal(fs.readFileSync(file, 'utf8'), damaged);
});

// A real full disk: the bridge in a mount namespace of its own, its data
// folder on a small tmpfs.
const noNamespaces = (underWine && 'the bridge runs under wine') || (process.platform !== 'linux' && 'Linux only');
test('a full disk is told on the page, and what could not be kept is not shown as kept', { skip: noNamespaces }, async () => {
  const mountPoint = temporaryHome();
  const bridgeBinary = path.join(process.env.VELTRANE_BUILD_DIR ?? 'build', 'veltrane-node-bridge');
  const script = 'mount -t tmpfs -o size=3m tmpfs "$0" && exec "$@"';
  const started = await startAnnounced('bridge', 'unshare', ['-rm', 'sh', '-c', script, mountPoint, bridgeBinary, ...bridgeArgs()], {
    env: { ...process.env, XDG_DATA_HOME: mountPoint },
  });
  scope.use(started.child, (child) => child.kill('SIGTERM'));
  const { browser, page } = await openBrowser();
  scope.use(browser, (b) => b.close());
  await intoDashboard(page, started.ready.url);
  const kept = await page.evaluate(async () => {
    window.pageStore.setItem('filler', 'x'.repeat(4 << 20));
    await window.pageStore.flushed();
    return window.pageStore.getItem('filler');
  });
  await page.waitForFunction(() => [...document.querySelectorAll('.toast.error')].some((t) => t.textContent.startsWith('Not saved: the disk is full')));
  await page.waitForFunction(() => window.pageStore.getItem('filler') === null);
  assert.equal(kept === null || kept.length === 4 << 20, true);
  // The store goes on once there is room again.
  const after = await page.evaluate(async () => {
    window.pageStore.setItem('note', 'small');
    await window.pageStore.flushed();
    return window.pageStore.getItem('note');
  });
  assert.equal(after, 'small');
});
