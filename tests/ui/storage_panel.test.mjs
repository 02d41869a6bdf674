// The storage panel in Chromium through the real bridge and host, against
// the local test network: the status at the dashboard's start, allocating
// with a stake in a picked folder, the index and the network's manifest, a
// large folder, a folder that disappears, a cancelled dialog, web mode.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { tempDir } from '../peers/network/network_process.mjs';
import { intoDashboard, toasts, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { clearToasts, logMessages, openTab, pagesOnNetwork, recordHostCommands, setStored, stateOf, text, waitForLogMessage } from './node_pages.mjs';
import { closedPort } from './test_deployment.mjs';

const MB = 1024 * 1024;

// A network whose storage manifests come with members of the wrong types.
function startWrongTypesPeer() {
  const server = http.createServer((req, res) => {
    const headers = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Headers': 'Content-Type', 'Content-Type': 'application/json' };
    if (req.method === 'OPTIONS') return res.writeHead(204, headers).end();
    if (req.method === 'GET') return res.writeHead(200, headers).end('{"totalFiles":"<b>9</b>","totalBytes":1}');
    req.resume();
    return req.on('end', () => res.writeHead(200, headers).end('{"manifest":{"totalFiles":-3,"totalBytes":"lots"}}'));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const modalOpen = (page) => page.$eval('#storageModal', (m) => !m.classList.contains('hidden'));
const notice = (page) => page.$eval('.dialog-modal .dialog-message', (m) => m.textContent);
const close = (a, b, why) => assert.ok(Math.abs(a - b) < 1e-9, `${why}: ${a} is not ${b}`);

// Fills the modal and confirms; answers what the state held at once and after.
async function allocate(page, gb, stake) {
  await page.fill('#storageInput', gb);
  await page.fill('#stakeInput', stake);
  return page.evaluate(async () => {
    const running = window.confirmStorage();
    const held = window.state.storage;
    await running;
    return { held, after: window.state.storage };
  });
}

describe('storage panel against the test network', () => {
  const storageDir = path.join(tempDir(), 'Node Storage');
  let env, ui, page, sent, nodeId;
  const hostStatus = async () => (await env.pages.bridge.invoke('storage_status')).value;

  before(async () => {
    fs.mkdirSync(storageDir);
    for (const [name, size] of [['a.bin', 100], ['b.bin', 200], ['c.bin', 300]]) fs.writeFileSync(path.join(storageDir, name), Buffer.alloc(size, 2));
    env = await pagesOnNetwork({ bridgeArgs: ['--pick-folder', storageDir] });
    ui = env.ui;
    page = ui.page;
  });
  after(async () => {
    await env?.stop();
  });

  test("at the dashboard's start the host's status replaces the stored one and the index is synced with the network", async () => {
    await env.pages.bridge.invoke('storage_allocate', { capacityGb: 25, path: storageDir });
    await page.goto(env.pages.url);
    await page.evaluate(() => {
      for (const [k, v] of [['storage', '99'], ['storage_path', '/elsewhere'], ['storage_used_bytes', '5'], ['storage_indexed_files', '42']]) pageStore.setItem(k, v);
    });
    await intoDashboard(page, env.pages.url);
    sent = recordHostCommands(page);
    await waitForLogMessage(page, 'Storage index synced: 3 files, 600 B');
    assert.deepEqual(await stateOf(page, 'storage', 'storagePath', 'storageUsedBytes', 'storageIndexedFiles'),
      { storage: 25, storagePath: storageDir, storageUsedBytes: 600, storageIndexedFiles: 3 });
    assert.deepEqual(await page.evaluate(() => ['storage', 'storage_path', 'storage_used_bytes', 'storage_indexed_files'].map((k) => pageStore.getItem(k))),
      ['25', storageDir, '600', '3']);
    assert.equal(await text(page, '#allocatedStorage'), '25 GB');
    await openTab(page, 'node');
    assert.deepEqual(await page.evaluate(() => ['[data-storage-value]', '#nodeStorageCard .storagePath', '#storageUsedSpace', '#storageIndexedFiles'].map((s) => document.querySelector(s).textContent)),
      ['25', storageDir, '600 B', '3']);
    nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
    const manifest = env.networkState().manifests[nodeId];
    assert.deepEqual([manifest.totalFiles, manifest.totalBytes], [3, 600]);

    // The network's manifest may set the count of indexed files, never the used space: that is the host's.
    const files = Array.from({ length: 7 }, (_, i) => ({ relative_path: `f${i}`, size_bytes: 1000 }));
    await env.network.post('/api/storage/manifest', { nodeId, network: 'testnet', files });
    await page.evaluate(() => window.loadRemoteStorageManifest());
    assert.deepEqual(await stateOf(page, 'storageIndexedFiles', 'storageUsedBytes'), { storageIndexedFiles: 7, storageUsedBytes: 600 });
    assert.equal(await text(page, '#storageIndexedFiles'), '7');
  });

  test('allocating adds to the capacity and asks the host for the whole, rounded; the stake moves at once', async () => {
    await setStored(page, [['balance', 'balance', 10], ['staked', 'staked', 0]]);
    const cases = [
      // capacity before, typed GB, typed stake, asked of the host, held until the host answers
      { before: 5, gb: '10', stake: '1', asked: 15, held: 15 },
      { before: 0, gb: '2.6', stake: '0.1', asked: 3, held: 2.6 },
    ];
    await page.click('#openStorageModalBtn');
    assert.equal(await page.inputValue('#storagePathInput'), storageDir);
    let staked = 0;
    for (const c of cases) {
      await clearToasts(page);
      await setStored(page, [['storage', 'storage', c.before]]);
      const balance = (await stateOf(page, 'balance')).balance;
      const from = sent.length;
      const { held, after } = await allocate(page, c.gb, c.stake);
      staked += Number(c.stake);
      assert.deepEqual([held, after], [c.held, c.asked], c.gb);
      assert.deepEqual(sent.slice(from).find((s) => s.cmd === 'storage_allocate').args, { capacityGb: c.asked, path: storageDir });
      assert.equal((await hostStatus()).capacity_gb, c.asked);
      close((await stateOf(page, 'staked')).staked, staked, 'staked');
      close((await stateOf(page, 'balance')).balance, balance - Number(c.stake), 'balance');
      assert.equal(await page.evaluate(() => pageStore.getItem('storage')), String(c.asked));
      await waitForToast(page, `Allocated ${c.gb} GB storage`);
      assert.ok((await logMessages(page)).includes(`Allocated ${c.gb}GB and staked ${Number(c.stake).toFixed(2)} VELT`));
      assert.equal(await modalOpen(page), false);
      assert.deepEqual([await page.inputValue('#storageInput'), await page.inputValue('#stakeInput')], ['', ''], 'the modal starts afresh');
      await page.click('#openStorageModalBtn');
    }
  });

  test('values the modal refuses: a notice, the wrong value named beside its field, and nothing changes or reaches the host', async () => {
    const GB = 'Capacity to add: enter a number of GB above 0';
    const STAKE = 'Stake: enter an amount of VELT above 0';
    const balance = (await stateOf(page, 'balance')).balance;
    const cases = [
      // typed GB, typed stake, notice, errors beside the capacity and the stake
      ['', '1', 'Invalid values', [GB, null]],
      ['5', '', 'Invalid values', [null, STAKE]],
      ['-1', '0', 'Invalid values', [GB, STAKE]],
      ['5', '0', 'Invalid values', [null, STAKE]],
      ['5', '999', 'Insufficient balance', [null, `Stake: more than your balance of ${balance.toFixed(2)} VELT`]],
    ];
    const before = await stateOf(page, 'storage', 'staked', 'balance');
    const from = sent.length;
    const besideFields = () => page.evaluate(() => ['storageInputError', 'stakeInputError'].map((id) => document.getElementById(id)?.textContent ?? null));
    for (const [gb, stake, message, errors] of cases) {
      await clearToasts(page);
      await page.fill('#storageInput', gb);
      await page.fill('#stakeInput', stake);
      await page.press('#stakeInput', 'Enter');
      await page.waitForSelector('.dialog-modal');
      assert.equal(await notice(page), message, `${gb} GB, ${stake} VELT`);
      await page.click('.dialog-modal button:has-text("OK")');
      assert.deepEqual(await besideFields(), errors, `${gb} GB, ${stake} VELT`);
    }
    // Typing in a field takes its error away.
    await page.fill('#stakeInput', '1');
    assert.deepEqual(await besideFields(), [null, null]);
    await clearToasts(page);
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance'), before);
    assert.equal(sent.slice(from).filter((s) => s.cmd.startsWith('storage_')).length, 0);
    assert.equal(await modalOpen(page), true);
    await page.keyboard.press('Escape');
    assert.equal(await modalOpen(page), false);
  });

  test('"Sync Storage Index": the host indexes the folder again; with the network unreachable, the local totals stay', async () => {
    fs.writeFileSync(path.join(storageDir, 'd.bin'), Buffer.alloc(400, 3));
    await page.evaluate((base) => pageStore.setItem('api_base::testnet', base), `http://127.0.0.1:${await closedPort()}`);
    await page.click('#syncStorageManifestBtn');
    await waitForLogMessage(page, 'Remote storage sync unavailable; local index retained');
    assert.deepEqual((await logMessages(page)).slice(-2), ['Local index synced: 4 files, 1000 B', 'Remote storage sync unavailable; local index retained']);
    assert.deepEqual(await stateOf(page, 'storageIndexedFiles', 'storageUsedBytes'), { storageIndexedFiles: 4, storageUsedBytes: 1000 });
    assert.deepEqual([await text(page, '#storageIndexedFiles'), await text(page, '#storageUsedSpace'), await text(page, '#overviewUsedSpace')], ['4', '1000 B', '1000 B']);

    // A network that answers with members of the wrong types: the local totals stand.
    const peer = await startWrongTypesPeer();
    const warnings = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    try {
      await page.evaluate((base) => pageStore.setItem('api_base::testnet', base), `http://127.0.0.1:${peer.address().port}`);
      await page.click('#syncStorageManifestBtn');
      await page.waitForFunction(() => !document.getElementById('syncStorageManifestBtn').disabled);
      assert.equal((await logMessages(page)).at(-1), 'Storage index synced: 4 files, 1000 B');
      await page.evaluate(() => window.loadRemoteStorageManifest());
      assert.ok(warnings.some((w) => w.startsWith('Failed to load storage manifest')), warnings.join('\n'));
      assert.deepEqual(await stateOf(page, 'storageIndexedFiles', 'storageUsedBytes'), { storageIndexedFiles: 4, storageUsedBytes: 1000 });
      assert.equal(await page.$$eval('#nodeStorageCard b', (b) => b.length), 0);
    } finally {
      peer.close();
      await page.evaluate(() => pageStore.removeItem('api_base::testnet'));
    }
  });

  test('"Sync Storage Index" without a folder: a toast and a log line, and nothing is sent', async () => {
    const from = sent.length;
    await clearToasts(page);
    await page.evaluate(() => { window.state.storagePath = ''; });
    await page.click('#syncStorageManifestBtn');
    await waitForToast(page, 'Select a storage folder before syncing');
    assert.equal((await logMessages(page)).at(-1), 'Storage index sync skipped because no storage folder is allocated');
    await page.waitForTimeout(300);
    assert.deepEqual(sent.slice(from), []);
    await page.evaluate((dir) => { window.state.storagePath = dir; }, storageDir);
  });

  test('a large folder: busy while the host indexes it, the page and the host\'s other work go on, and presses meanwhile index once more', async () => {
    const big = ['big-1.bin', 'big-2.bin', 'big-3.bin'].map((name) => path.join(storageDir, name));
    for (const file of big) {
      fs.writeFileSync(file, '');
      fs.truncateSync(file, 96 * MB);
    }
    try {
      const from = sent.length;
      await page.click('#syncStorageManifestBtn');
      const busy = () => page.evaluate(() => {
        const b = document.getElementById('syncStorageManifestBtn');
        return [b.disabled, b.textContent, document.getElementById('nodeStorageCard').getAttribute('aria-busy')];
      });
      assert.deepEqual(await busy(), [true, 'Indexing…', 'true']);
      // Asked again meanwhile (a node start, another press): one more index follows, not one each.
      await page.evaluate(() => { window.syncStorageManifest(); window.syncStorageManifest(); });
      // The host answers its node commands and the page switches tabs while it indexes.
      const key = await page.evaluate(() => window.callHost('get_node_public_key'));
      assert.match(key, /^[A-Za-z0-9+/]{43}=$/);
      await openTab(page, 'wallet');
      assert.equal(await page.evaluate(() => document.querySelector('.tab.active').id), 'wallet');
      assert.deepEqual(await busy(), [true, 'Indexing…', 'true'], 'still indexing');

      await page.waitForFunction(() => !document.getElementById('syncStorageManifestBtn').disabled, null, { timeout: 60000 });
      assert.deepEqual(await busy(), [false, 'Sync Storage Index', null]);
      assert.equal(sent.slice(from).filter((s) => s.cmd === 'storage_index_files').length, 2);
      assert.deepEqual(await stateOf(page, 'storageIndexedFiles', 'storageUsedBytes'), { storageIndexedFiles: 7, storageUsedBytes: 1000 + 3 * 96 * MB });
      assert.equal(await text(page, '#storageUsedSpace'), '288 MB');
    } finally {
      for (const file of big) fs.rmSync(file, { force: true });
      await openTab(page, 'node');
    }
  });

  test('opening the storage folder hands it to the host; without a folder there is nothing to open', async () => {
    await page.click('#openStorageFolderBtn');
    await waitForLogMessage(page, `Opened storage folder ${storageDir}`);
    assert.ok(env.pages.bridge.stderr().includes(JSON.stringify({ opened: 'folder', target: storageDir })), env.pages.bridge.stderr());
    await clearToasts(page);
    await page.evaluate(() => { window.state.storagePath = ''; });
    await page.click('#openStorageFolderBtn');
    await waitForToast(page, 'No storage folder allocated yet');
    await page.evaluate((dir) => { window.state.storagePath = dir; }, storageDir);
    assert.deepEqual(ui.errors, []);
  });
});

describe('a picked folder that disappears', () => {
  const base = tempDir();
  const drive = path.join(base, 'drive');
  // A name that is also markup: shown as text wherever it appears.
  const folder = path.join(drive, '<img src=x onerror="window.__pwned=1"> & co');
  let env, ui, page, sent;

  const loseFolder = () => {
    fs.rmSync(drive, { recursive: true, force: true });
    fs.writeFileSync(drive, 'not a folder'); // nothing can be made below it now
  };
  const bringBack = () => {
    fs.rmSync(drive, { force: true });
    fs.mkdirSync(folder, { recursive: true });
  };

  before(async () => {
    bringBack();
    fs.writeFileSync(path.join(folder, 'kept.bin'), Buffer.alloc(1536, 4));
    env = await pagesOnNetwork({ bridgeArgs: ['--pick-folder', folder] });
    ui = env.ui;
    page = ui.page;
    await intoDashboard(page, env.pages.url);
    await page.waitForFunction(() => window.state.storagePath !== '');
    await setStored(page, [['balance', 'balance', 10], ['staked', 'staked', 0], ['storage', 'storage', 0]]);
    await openTab(page, 'node');
    sent = recordHostCommands(page);
  });
  after(async () => {
    await env?.stop();
  });

  test('the picked name is shown as text, never as markup; closing the modal without Confirm keeps the folder allocated', async () => {
    const allocated = (await stateOf(page, 'storagePath')).storagePath;
    const pick = async () => {
      await page.click('#openStorageModalBtn');
      await clearToasts(page);
      await page.click('#pickStorageFolderBtn');
      await waitForToast(page, 'Storage folder selected');
      assert.equal(await page.inputValue('#storagePathInput'), folder);
    };
    await pick();
    assert.equal((await logMessages(page)).at(-1), `Storage folder set to ${folder}`);
    assert.deepEqual(await page.evaluate(() => [window.__pwned, document.querySelectorAll('#dashboard img:not(.brand-logo)').length]), [undefined, 0]);
    // Until an allocation goes through with it, the folder shown is the one allocated.
    assert.equal(await text(page, '#nodeStorageCard .storagePath'), allocated);
    for (const shut of [() => page.click('#storageModal [data-close]'), () => page.keyboard.press('Escape')]) {
      await shut();
      assert.equal(await modalOpen(page), false);
      assert.deepEqual([(await stateOf(page, 'storagePath')).storagePath, await page.evaluate(() => pageStore.getItem('storage_path'))], [allocated, allocated]);
      await page.click('#openStorageModalBtn');
      assert.equal(await page.inputValue('#storagePathInput'), allocated, 'the modal opens on the allocated folder');
      await page.keyboard.press('Escape');
      await pick();
    }
  });

  test('gone before the allocation: the host\'s refusal is said, and however often retried the capacity and stake count once', async () => {
    loseFolder();
    for (let attempt = 1; attempt <= 3; attempt++) {
      await clearToasts(page);
      await allocate(page, '10', '1');
      await waitForToast(page, 'Storage allocation failed: DIR_CREATE_FAIL');
      assert.equal((await logMessages(page)).at(-1), 'Storage allocation failed: DIR_CREATE_FAIL');
      assert.equal(await modalOpen(page), true, 'the modal stays open');
      const now = await stateOf(page, 'storage', 'staked', 'balance');
      close(now.storage, 10, `capacity after attempt ${attempt}`);
      close(now.staked, 1, `stake after attempt ${attempt}`);
      close(now.balance, 9, `balance after attempt ${attempt}`);
    }
    // Back again: the allocation goes through, still counted once.
    bringBack();
    fs.writeFileSync(path.join(folder, 'kept.bin'), Buffer.alloc(1536, 4));
    await clearToasts(page);
    await allocate(page, '10', '1');
    await waitForToast(page, 'Allocated 10 GB storage');
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance', 'storageIndexedFiles', 'storageUsedBytes'),
      { storage: 10, staked: 1, balance: 9, storageIndexedFiles: 1, storageUsedBytes: 1536 });
    assert.equal(await text(page, '#nodeStorageCard .storagePath'), folder, 'now the picked folder is the storage folder');
    assert.equal(await text(page, '#storageUsedSpace'), '1.5 KB');
    assert.equal((await env.pages.bridge.invoke('storage_status')).value.capacity_gb, 10);

    // A later allocation is a new one, and counts.
    await page.click('#openStorageModalBtn');
    await allocate(page, '5', '0.5');
    await waitForToast(page, 'Allocated 5 GB storage');
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance'), { storage: 15, staked: 1.5, balance: 8.5 });
  });

  test('gone before the index: the failure is reported and the totals stay', async () => {
    loseFolder();
    try {
      await clearToasts(page);
      const from = sent.length;
      await page.click('#syncStorageManifestBtn');
      await waitForToast(page, 'Action syncStorageManifest(): DIR_CREATE_FAIL');
      assert.equal((await logMessages(page)).at(-1), 'ERROR Action syncStorageManifest(): DIR_CREATE_FAIL');
      assert.deepEqual(sent.slice(from).map((s) => s.cmd), ['storage_index_files']);
      assert.deepEqual(await stateOf(page, 'storageIndexedFiles', 'storageUsedBytes'), { storageIndexedFiles: 1, storageUsedBytes: 1536 });
      assert.equal(await page.$eval('#syncStorageManifestBtn', (b) => [b.disabled, b.textContent].join()), 'false,Sync Storage Index');
    } finally {
      bringBack();
    }
    assert.deepEqual(ui.errors, []);
  });
  test('more than the disk can give: refused naming both numbers, the capacity taken back at once, the stake standing', async () => {
    const before = await stateOf(page, 'storage', 'staked', 'balance');
    const hostBefore = (await env.pages.bridge.invoke('storage_status')).value;
    await page.click('#openStorageModalBtn');
    await clearToasts(page);
    await allocate(page, '1000000', '0.5');
    const shown = await page.waitForFunction(() => [...document.querySelectorAll('.toast')].map((t) => t.textContent).find((t) => t.startsWith('Not enough disk space')));
    const asked = Math.round(before.storage + 1000000);
    assert.match(await shown.jsonValue(), new RegExp(`^Not enough disk space: ${asked} GB asked, \\d+ GB available in this folder$`));
    const after = await stateOf(page, 'storage', 'staked', 'balance');
    close(after.storage, before.storage, 'the refused capacity is not kept');
    close(after.staked, before.staked + 0.5, 'the stake stands');
    close(after.balance, before.balance - 0.5, 'and is not returned');
    assert.equal(await page.evaluate(() => pageStore.getItem('storage')), String(before.storage));
    assert.equal((await env.pages.bridge.invoke('storage_status')).value.capacity_gb, hostBefore.capacity_gb, 'the host recorded nothing');
    await page.keyboard.press('Escape');
  });
});

// The dashboard on the node tab with no storage folder yet (as before the
// host's status is known), 10 VELT to stake and 25 GB counted.
async function pagesWithoutFolder(bridgeArgs) {
  const env = await pagesOnNetwork({ bridgeArgs });
  const { page } = env.ui;
  await intoDashboard(page, env.pages.url);
  await page.waitForFunction(() => window.state.storagePath !== '');
  await setStored(page, [['balance', 'balance', 10], ['staked', 'staked', 0], ['storage', 'storage', 25], ['storagePath', 'storage_path', '']]);
  await openTab(page, 'node');
  return env;
}

describe('no folder dialog (the headless bridge without a preset answer)', () => {
  let env, ui, page, home;
  before(async () => {
    home = tempDir('veltrane-typed-folder-');
    env = await pagesWithoutFolder([]);
    ({ ui } = env);
    ({ page } = ui);
  });
  after(async () => {
    await env?.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });

  test('the folder is typed into the modal and the host checks it; a refusal is said beside the field and nothing counts', async () => {
    const sent = recordHostCommands(page);
    await page.click('#openStorageModalBtn');
    assert.equal(await page.$eval('#storagePathInput', (i) => i.readOnly), true);
    await page.click('#pickStorageFolderBtn');
    await page.waitForFunction(() => !document.getElementById('storagePathInput').readOnly);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'storagePathInput');
    assert.equal(await page.isVisible('#storagePathHint'), true);

    fs.writeFileSync(path.join(home, 'a-file'), 'x');
    const refusals = [
      ['Veltrane Storage', 'Folder: enter its full path, starting with / or ~/'],
      [path.join(home, 'a-file'), 'Folder: this path is a file, not a folder'],
      [path.join(home, 'a-file', 'below'), 'Folder: this path is a file, not a folder'],
    ];
    for (const [typed, error] of refusals) {
      await page.fill('#storagePathInput', typed);
      await page.fill('#storageInput', '5');
      await page.fill('#stakeInput', '0.5');
      await page.click('#confirmStorageBtn');
      await page.waitForSelector('#storagePathInputError');
      assert.equal(await text(page, '#storagePathInputError'), error, typed);
      assert.equal(await page.getAttribute('#storagePathInput', 'aria-invalid'), 'true');
    }
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance'), { storage: 25, staked: 0, balance: 10 }, 'nothing counted');
    assert.equal(sent.filter((c) => c.cmd === 'storage_allocate').length, 0);

    // A folder that does not exist yet, under one that does: made by the allocation.
    const folder = path.join(home, 'Node Storage');
    await page.fill('#storagePathInput', `${folder}/`);
    assert.equal(await page.$('#storagePathInputError'), null, 'the error goes once the field changes');
    await page.click('#confirmStorageBtn');
    await waitForToast(page, 'Allocated 5 GB storage');
    assert.deepEqual(await stateOf(page, 'storage', 'storagePath', 'staked'), { storage: 30, storagePath: folder, staked: 0.5 });
    assert.equal(fs.statSync(folder).isDirectory(), true);
    assert.deepEqual(sent.filter((c) => c.cmd === 'storage_check_folder').map((c) => c.args.path).slice(-1), [`${folder}/`]);
    assert.deepEqual(ui.errors, []);
  });
});

describe('a cancelled folder dialog', () => {
  let env, ui, page;
  before(async () => {
    env = await pagesWithoutFolder(['--pick-folder-cancel']);
    ({ ui } = env);
    ({ page } = ui);
  });
  after(async () => {
    await env?.stop();
  });

  test('cancelled while allocating: both messages, and the capacity and stake added once however often retried', async () => {
    await page.click('#openStorageModalBtn');
    await page.click('#pickStorageFolderBtn');
    await waitForToast(page, 'Folder selection cancelled');
    for (let attempt = 1; attempt <= 2; attempt++) {
      await clearToasts(page);
      await allocate(page, '10', '1');
      await waitForToast(page, 'Select a storage folder before allocating');
      assert.deepEqual((await toasts(page)).map((t) => [t.text, t.type]),
        [['Folder selection cancelled', 'error'], ['Select a storage folder before allocating', 'error']]);
      assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance', 'storagePath'), { storage: 35, staked: 1, balance: 9, storagePath: '' }, `attempt ${attempt}`);
    }
    assert.equal((await env.pages.bridge.invoke('storage_status')).value.capacity_gb, 0, 'the host recorded nothing');
  });

  test('after a cancelled attempt, one with other values is another allocation: both stand', async () => {
    await clearToasts(page);
    await allocate(page, '5', '0.5');
    await waitForToast(page, 'Select a storage folder before allocating');
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance'), { storage: 40, staked: 1.5, balance: 8.5 });
  });
});

describe('storage panel, web mode', () => {
  let f, ui, page;
  before(async () => {
    f = await pageFixture({ web: true, open: 'dashboard' });
    ({ ui, page } = f);
    await openTab(page, 'node');
  });
  after(() => f?.stop());

  test('without the host: no folder picker, the index sync is skipped, an allocation is counted by the page', async () => {
    await page.click('#openStorageModalBtn');
    await page.click('#pickStorageFolderBtn');
    await waitForToast(page, 'Folder picker is only available in the desktop app');
    await clearToasts(page);
    await setStored(page, [['balance', 'balance', 3]]);
    await allocate(page, '5', '0.5');
    await waitForToast(page, 'Allocated 5 GB storage');
    assert.deepEqual(await stateOf(page, 'storage', 'staked', 'balance'), { storage: 30, staked: 0.5, balance: 2.5 });
    assert.deepEqual((await logMessages(page)).slice(-2), ['Storage index sync skipped because remote API is unavailable', 'Allocated 5GB and staked 0.50 VELT']);
    await clearToasts(page);
    await page.click('#openStorageFolderBtn');
    await waitForToast(page, 'No storage folder allocated yet');
    assert.equal(await text(page, '#nodeStorageCard .storagePath'), 'Allocated (default path)');
    assert.deepEqual(ui.errors, []);
  });
});
