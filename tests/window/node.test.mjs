// The node run from the dashboard in the real window under Xvfb: the host's
// ticks reach the page, the node chart takes samples, and the registry's
// record is written, so the embedded Firebase and Chart.js modules are known
// to load and connect under the window's own security policy.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';

import { buildDir } from '../e2e/bridge_process.mjs';
import { startNetwork, tempDir } from '../peers/network/network_process.mjs';
import { startDatabase } from '../peers/registry/database_process.mjs';
import { writeDeployment } from '../ui/test_deployment.mjs';
import { createWalletInWindow, startDriver, waitFor, x11 } from './webdriver.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let dataHome, driver, network, db, session, trayHost, notices;
const trayLines = [];
const noticeLines = [];

// A test peer on the session bus, its lines kept; answers once it says "ready".
async function startPeer(script, stdin, lines) {
  const child = spawn('/usr/bin/python3', [script], { stdio: [stdin, 'pipe', 'inherit'] });
  await new Promise((resolve) => readline.createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push(line);
    if (line === 'ready') resolve();
  }));
  return child;
}


before(async () => {
  // A tray host, which reads the tray icon's menu, and a notification server.
  trayHost = await startPeer('tests/peers/tray_host.py', 'pipe', trayLines);
  notices = await startPeer('tests/peers/notification_listener.py', 'ignore', noticeLines);
  dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-window-node-'));
  network = await startNetwork();
  db = await startDatabase();
  driver = await startDriver({ XDG_DATA_HOME: dataHome, XDG_STATE_HOME: dataHome, XDG_CACHE_HOME: path.join(dataHome, 'cache') });
  session = await driver.newSession(['--deployment', writeDeployment({ api: network.url, databaseURL: db.databaseURL })]);
});

after(async () => {
  await session?.end().catch(() => {});
  driver?.stop();
  trayHost?.kill();
  notices?.kill();
  await db?.stop();
  await network?.stop();
  fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('the storage node started from the dashboard beats, charts and registers', async () => {
  await createWalletInWindow(session);

  // Storage allocated in a folder of its own and a stake in place (the
  // folder dialog itself has its own test); then the storage toggle.
  const folder = path.join(tempDir(), 'Node Storage');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'a.bin'), Buffer.alloc(1000, 7));
  const allocated = await session.runAsync(`const [folder, done] = arguments;
    window.__VELTRANE__.core.invoke('storage_allocate', { capacityGb: 1, path: folder }).then((v) => done(v), (e) => done('ERR ' + e));`, folder);
  assert.equal(allocated.path, folder);
  // The page reads the allocation as at its start; the wallet's book moved as
  // the money rules move it: 4.5 VELT of task rewards, then 0.5 of them
  // staked (5 VELT left free).
  const staked = await session.runAsync(`const [done] = arguments;
    window.loadStorageStatus()
      .then(() => window.moneyBooks.networkReward('task', 'window_test', 4.5))
      .then(() => window.moneyBooks.stakeFromFree(0.5, 'quick_stake'))
      .then((ok) => done(ok), (e) => done('ERR ' + e));`);
  assert.equal(staked, true);
  await session.run(`
    window.__ticks = 0;
    window.__VELTRANE__.event.listen('node:tick', () => { window.__ticks++; });
    window.showTab('node');`);
  await sleep(300);
  const samplesBefore = await session.run('return window.Chart.getChart("nodeChart").data.labels.length');
  await session.run('document.getElementById("storageToggle").click()');

  assert.equal(await session.run('return window.state.nodeRunning'), true);
  await waitFor('host ticks', async () => (await session.run('return window.__ticks')) >= 2);
  await waitFor('a node chart sample', async () => (await session.run('return window.Chart.getChart("nodeChart").data.labels.length')) > samplesBefore, 15000);
  assert.equal(await session.run('return document.getElementById("storageStatus").textContent'), 'Running');

  const nodeId = await session.run('return window.Worker.NodeIdentity.getNodeId()');
  const record = await waitFor('the registry record', () => db.get(`testnet/nodes/${nodeId}`));
  assert.equal(record.status, 'online');
  assert.equal(record.wallet, await session.run('return window.state.address'));

  await session.runAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));');
  fs.mkdirSync(path.join(buildDir, 'test-artifacts'), { recursive: true });
  fs.writeFileSync(path.join(buildDir, 'test-artifacts', 'window-node.png'), await session.screenshot());

  // The tray says how the node is and what the wallet holds.
  const menu = (labels) => waitFor(`the tray menu "${labels}"`, () => trayLines.includes(`menu ${labels}`), 20000);
  await menu('Node running - 5.00 VELT|Show Veltrane Node|Stop node|Quit');

  // Quitting while the node runs asks first; closing the question keeps it running.
  x11('ctrl-q', 'Veltrane Node');
  await waitFor('the quit question', () => x11('others', 'Veltrane Node').split('\n').includes('Quit Veltrane Node'));
  x11('close-others', 'Veltrane Node');
  await waitFor('the question closed', () => !x11('others', 'Veltrane Node').includes('Quit Veltrane Node'));
  assert.equal(await session.run('return window.state.nodeRunning'), true);

  // The tray's Stop node stops it as the page's own button does.
  trayHost.stdin.write('click Stop node\n');
  await waitFor('the node stopped', async () => (await session.run('return window.state.nodeRunning')) === false);
  await menu('Node stopped - 5.00 VELT|Show Veltrane Node|Start node|Quit');

  // Rewards ready to claim reach the desktop as a notification, once an hour.
  await session.run('window.state.claimable = 0.5; window.checkNotifications(); window.checkNotifications();');
  await waitFor('the notification', () => noticeLines.includes('notify Rewards ready to claim|0.500000 VELT is ready to claim.'));
  await sleep(500);
  assert.equal(noticeLines.filter((l) => l.startsWith('notify ')).length, 1, 'once within the hour');
  await session.run('window.Worker.stop()');
});

test('the explorer opens under the window\'s policy, says the node is not reported meanwhile, and its way back resumes it locked', async () => {
  // The node runs while the explorer, which does not run it, is shown.
  await session.run('document.getElementById("storageToggle").click()');
  await waitFor('the node running', async () => (await session.run('return window.state.nodeRunning')) === true);
  await session.run('window.openNodeExplorer()');
  await waitFor('the explorer', async () => (await session.url()) === 'app://localhost/nodeexplorer.html'
    && (await session.run('return document.readyState')) === 'complete');
  assert.equal(await session.run('return document.title'), 'Veltrane Node Explorer');
  // Its module ran: the network chip and the node listing are drawn.
  await waitFor('the explorer drawn', async () => (await session.run('return document.getElementById("explorerNetworkChip").textContent')) !== '');
  await session.runAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));');
  fs.writeFileSync(path.join(buildDir, 'test-artifacts', 'window-explorer.png'), await session.screenshot());
  // Nothing reports the node meanwhile: the tray and a notification say so.
  await waitFor('the not-reporting notice', () => noticeLines.includes('notify Veltrane Node|Running — not reporting: no page open: '
    + 'the window shows a page that does not run the node (the dashboard runs it)'), 30000);
  await waitFor('the tray saying so', () => trayLines.includes('menu Running — not reporting: no page open|Show Veltrane Node|Stop node|Quit'), 20000);
  await session.run('document.getElementById("explorerBackBtn").click()');
  await waitFor('the lock screen', async () => (await session.url()) === 'app://localhost/index.html'
    && (await session.run('return document.getElementById("login")?.style.display')) === 'block');
  // The lock screen runs the node again without the PIN.
  await waitFor('reporting again', () => noticeLines.includes('notify Veltrane Node|The node reports to the network again'), 20000);
  assert.notEqual(await session.run('return getComputedStyle(document.getElementById("lockNodeRunning")).display'), 'none');
});

