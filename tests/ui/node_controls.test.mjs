// The node tab in Chromium through the real bridge and host, against the
// local test network: the storage node's gates, start, pause, resume and
// stop with the host's beats; the proof's second submission; staking,
// claiming, the four node kinds, the engine's health rule and the ticker.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { tempDir } from '../peers/network/network_process.mjs';
import { intoDashboard, screenshotDir, toasts, waitForToast } from './page_harness.mjs';
import { clearToasts, logMessages, openTab, pagesOnNetwork, recordHostCommands, setStored, stateOf, text, waitForLogMessage } from './node_pages.mjs';
import { countIntervals } from './page_timers.mjs';
import { closedPort } from './test_deployment.mjs';

// Before the page's own scripts: each render pass of the whole dashboard (it
// rewrites the public node snapshot) noted in a trail.
function watchPage() {
  window.__trail = [];
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (key === 'public_nodes') window.__trail.push('render');
    return setItem.call(this, key, value);
  };
}

// The host's beats noted in the trail, after the page's own reaction to each.
const followHostTicks = (page) =>
  page.evaluate(() => {
    window.__hostTicks = 0;
    window.__VELTRANE__.event.listen('node:tick', () => {
      window.__hostTicks += 1;
      window.__trail.push('tick');
    });
  });
const hostTicks = (page) => page.evaluate(() => window.__hostTicks);

const close = (a, b, why) => assert.ok(Math.abs(a - b) < 1e-9, `${why}: ${a} is not ${b}`);

describe('node controls against the test network', () => {
  let env, ui, page, storageDir, sent;

  before(async () => {
    storageDir = path.join(tempDir(), 'Node Storage');
    fs.mkdirSync(storageDir);
    for (const [name, size] of [['a.bin', 100], ['b.bin', 200], ['c.bin', 300]]) fs.writeFileSync(path.join(storageDir, name), Buffer.alloc(size, 1));
    // One proof attempt in 16 qualifies, so proofs come within seconds.
    env = await pagesOnNetwork({ networkArgs: ['--difficulty', '0'], bridgeArgs: ['--node-difficulty', '0', '--pick-folder', storageDir] });
    ui = env.ui;
    page = ui.page;
    await ui.context.addInitScript(watchPage);
    await ui.context.addInitScript(countIntervals);
    await intoDashboard(page, env.pages.url);
    await page.waitForFunction(() => window.state.storagePath !== '');
    await setStored(page, [['balance', 'balance', 5]]);
    await openTab(page, 'node');
    sent = recordHostCommands(page);
    await followHostTicks(page);
  });
  after(async () => {
    await page?.evaluate(() => window.Worker.stop()).catch(() => {});
    await env?.stop();
  });

  test('the storage node does not start without storage or the minimum stake; each gate opens the storage modal', async () => {
    const cases = [
      // what is missing, the page's storage before the start, the toast, the field focused in the modal
      { why: 'no folder (desktop)', values: { storagePath: '', storage: 10, staked: 1 }, toast: 'Allocate storage first', focused: 'storageInput' },
      { why: 'no capacity', values: { storage: 0, staked: 1 }, toast: 'Allocate storage before starting the storage node', focused: 'storageInput' },
      { why: 'a stake of 0.05', values: { storage: 10, staked: 0.05 }, toast: 'Stake at least 0.1 VELT before starting a node task', focused: 'stakeInput' },
    ];
    const saved = await stateOf(page, 'storagePath', 'storage', 'staked');
    for (const c of cases) {
      await clearToasts(page);
      await page.evaluate(([before, values]) => Object.assign(window.state, before, values), [saved, c.values]);
      await page.click('#storageToggle');
      await waitForToast(page, c.toast);
      assert.deepEqual(
        await page.evaluate(() => [window.state.nodeRunning, document.getElementById('storageModal').classList.contains('hidden'), document.activeElement.id]),
        [false, false, c.focused],
        c.why,
      );
      await page.click('#storageModal [data-close]');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'storageToggle', `${c.why}: the focus is back`);
    }
    await page.evaluate((values) => Object.assign(window.state, values), saved);
    assert.equal(await text(page, '#storageStatus'), 'Stopped');
    assert.ok(!sent.some((c) => c.cmd === 'node_start'));
  });

  test('allocating with the picked folder and a stake: the host records it, and the index reaches the network', async () => {
    await clearToasts(page);
    await page.click('#openStorageModalBtn');
    await page.click('#pickStorageFolderBtn');
    await waitForToast(page, 'Storage folder selected');
    assert.equal(await page.inputValue('#storagePathInput'), storageDir);
    await page.fill('#storageInput', '10');
    await page.fill('#stakeInput', '0.05');
    await page.click('#confirmStorageBtn');
    await waitForToast(page, 'Allocated 10 GB storage');
    assert.equal(await page.$eval('#storageModal', (m) => m.classList.contains('hidden')), true);

    assert.deepEqual(await stateOf(page, 'storage', 'storagePath', 'staked', 'storageIndexedFiles', 'storageUsedBytes'),
      { storage: 10, storagePath: storageDir, staked: 0.05, storageIndexedFiles: 3, storageUsedBytes: 600 });
    close((await stateOf(page, 'balance')).balance, 4.95, 'balance');
    assert.deepEqual(sent.find((c) => c.cmd === 'storage_allocate').args, { capacityGb: 10, path: storageDir });
    const { free_bytes: free, ...status } = (await env.pages.bridge.invoke('storage_status')).value;
    assert.deepEqual(status, { path: storageDir, capacity_gb: 10, bytes_used: 600, file_count: 3 });
    assert.ok(free > 0);
    assert.deepEqual([await text(page, '#storageUsedSpace'), await text(page, '#storageIndexedFiles'), await text(page, '#nodeStorageCard .storagePath')],
      ['600 B', '3', storageDir]);
    const lines = await logMessages(page);
    for (const line of [`Storage folder set to ${storageDir}`, 'Local index synced: 3 files, 600 B', 'Storage index synced: 3 files, 600 B', 'Allocated 10GB and staked 0.05 VELT']) {
      assert.ok(lines.includes(line), `${line} not in the log`);
    }
    const nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
    const manifest = env.networkState().manifests[nodeId];
    assert.deepEqual([manifest.totalFiles, manifest.totalBytes], [3, 600]);
  });

  test('quick stake: the minimum, the balance, and the amount in its shortest form; the field is emptied after a stake', async () => {
    const cases = [
      // typed, message, its colour, staked afterwards
      ['', '❌ Minimum stake is 0.1 VELT', 'rgb(239, 68, 68)', 0.05],
      ['0.05', '❌ Minimum stake is 0.1 VELT', 'rgb(239, 68, 68)', 0.05],
      ['999', 'Insufficient balance', 'rgb(239, 68, 68)', 0.05],
      ['0.250', '✅ Staked 0.25 VELT', 'rgb(34, 197, 94)', 0.3],
    ];
    await openTab(page, 'overview');
    for (const [typed, message, color, staked] of cases) {
      await page.fill('#stakeAmount', typed);
      await page.press('#stakeAmount', 'Enter');
      assert.deepEqual(await page.$eval('#stakeMsg', (m) => [m.textContent, getComputedStyle(m).color]), [message, color], typed);
      assert.equal(await page.inputValue('#stakeAmount'), message.startsWith('✅') ? '' : typed, `the field after "${typed}"`);
      close((await stateOf(page, 'staked')).staked, staked, `staked after "${typed}"`);
    }
    close((await stateOf(page, 'balance')).balance, 4.7, 'balance');
    assert.equal((await logMessages(page)).at(-1), 'Staked 0.25 VELT');
    assert.equal(await page.evaluate(() => pageStore.getItem('staked')), String(await page.evaluate(() => window.state.staked)));
    await openTab(page, 'node');
  });

  test('started: the host beats, each beat redraws the node\'s figures and not the whole page, the engine ticks, the labels and log follow', async () => {
    // The last run ended two hours ago: those hours were no running time.
    await page.evaluate(() => {
      window.state.lastTick = Date.now() - 2 * 3600 * 1000;
      window.__trail.length = 0;
    });
    const blocks = (await stateOf(page, 'blocks')).blocks;
    await page.click('#storageToggle');
    assert.deepEqual([await text(page, '#storageStatus'), await text(page, '#storageToggle'), await text(page, '#nodeStatus')], ['Running', '⏸ Pause', 'Running']);
    assert.equal(await page.$eval('#stopStorageTaskBtn', (b) => b.classList.contains('danger-active')), true);
    assert.equal(await page.evaluate(() => pageStore.getItem('node_running')), 'true');
    await waitForLogMessage(page, 'Worker runtime started');
    assert.ok((await logMessages(page)).includes('Node started'));

    await page.waitForFunction(() => window.__trail.filter((t) => t === 'tick').length >= 6, null, { timeout: 15000 });
    const trail = await page.evaluate(() => window.__trail.join(' '));
    const between = trail.split('tick').slice(1, -1);
    // The whole dashboard is drawn by the ticker (every 5 s) and what changes it, not by every beat.
    assert.ok(between.length >= 5 && between.some((part) => !part.includes('render')), `beats without a render pass between them: ${trail}`);
    // What a beat draws is current: the node's figures as the state holds them.
    await page.waitForFunction(() => window.__hostTicks >= 1);
    const drawn = await page.evaluate(() => {
      const before = window.__hostTicks;
      return new Promise((resolve) => {
        const look = () => (window.__hostTicks > before ? resolve([document.getElementById('blocks').textContent, String(window.state.blocks), document.getElementById('nodeStatus').textContent]) : setTimeout(look, 20));
        look();
      });
    });
    assert.equal(drawn[0], drawn[1], 'the blocks tile after a beat');
    assert.equal(drawn[2], 'Running');

    await page.waitForFunction((b) => window.state.blocks >= b + 2, blocks, { timeout: 15000 });
    const { uptime } = await stateOf(page, 'uptime');
    assert.ok(uptime > 0 && uptime < 0.01, `uptime ${uptime}: the engine counts its ticks, not the two hours before`);
    const [stored, lastTick] = await page.evaluate(() => [pageStore.getItem('node_last_tick'), window.state.lastTick]);
    assert.equal(stored, String(lastTick));
    // The card says what the node earns now and why: the engine's own rate at the uptime drawn.
    const earning = await text(page, '#nodeEarning');
    const shown = await page.evaluate(() => window.state);
    assert.match(earning, /^Earning \d+\.\d{6} VELT\/h \(uptime 0\.0\d h, the rate grows until 120 h; storage ×\d\.\d\d\)$/);
    const rate = Number(earning.match(/^Earning (\S+)/)[1]);
    assert.ok(rate >= 0 && rate < 0.0001 * Math.max(1, shown.storage), earning);
  });

  test("the host's signed proof is submitted a second time, as it came, and verifies at the network", async () => {
    const answered = page.waitForResponse((r) => r.url().endsWith('/api/node/proof') && r.request().postDataJSON().hash !== undefined, { timeout: 150000 });
    const response = await answered;
    const body = response.request().postDataJSON();
    // The answer's body may already be gone from the browser's buffers: its
    // status says it was taken, the network's count below that it verified.
    assert.equal(response.status(), 200);
    const nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
    assert.deepEqual(Object.keys(body), ['nodeId', 'network', 'hash', 'timestamp']);
    assert.deepEqual([body.nodeId, body.network], [nodeId, 'testnet']);
    assert.ok(Math.abs(body.timestamp - Date.now()) < 60000);
    const { proof, publicKey, signature } = body.hash;
    assert.match(proof, /^0[0-9a-f]{63}$/);
    // An independent check of the host's signature over the proof text.
    const key = crypto.createPublicKey({ key: { kty: 'OKP', crv: 'Ed25519', x: Buffer.from(publicKey, 'base64').toString('base64url') }, format: 'jwk' });
    assert.equal(crypto.verify(null, Buffer.from(proof), key, Buffer.from(signature, 'base64')), true);
    assert.equal(publicKey, (await env.pages.bridge.invoke('get_node_public_key')).value);
    assert.ok(env.networkState().nodes[nodeId].proofs >= 1);
  });

  test('pause and resume: the host stops and starts beating, in the order asked; labels and log follow', async () => {
    const from = sent.length;
    await page.click('#storageToggle');
    assert.deepEqual([await text(page, '#storageStatus'), await text(page, '#storageToggle')], ['Paused', '▶ Resume']);
    assert.equal(await page.evaluate(() => pageStore.getItem('storage_paused')), 'true');
    await page.waitForTimeout(1500); // a beat under way ends
    const pausedAt = await hostTicks(page);
    await page.waitForTimeout(2500);
    assert.equal(await hostTicks(page), pausedAt, 'no beat while paused');

    await page.click('#storageToggle');
    assert.deepEqual([await text(page, '#storageStatus'), await text(page, '#storageToggle')], ['Running', '⏸ Pause']);
    await page.waitForFunction((n) => window.__hostTicks > n + 1, pausedAt, { timeout: 5000 });
    assert.deepEqual(sent.slice(from).map((c) => c.cmd).filter((c) => c.startsWith('node_')), ['node_pause', 'node_resume']);
    const lines = await logMessages(page);
    assert.deepEqual(lines.filter((l) => l.startsWith('Storage ')).slice(-2), ['Storage paused', 'Storage resumed']);
    assert.equal(await page.evaluate(() => pageStore.getItem('storage_paused')), 'false');
  });

  test('stop: the host stops beating, the node shows stopped', async () => {
    await page.click('#stopStorageTaskBtn');
    assert.deepEqual([await text(page, '#storageStatus'), await text(page, '#storageToggle'), await text(page, '#nodeStatus')], ['Stopped', '▶ Start', 'Stopped']);
    assert.equal(await page.$eval('#stopStorageTaskBtn', (b) => b.classList.contains('danger-active')), false);
    assert.deepEqual(await page.evaluate(() => [pageStore.getItem('node_running'), pageStore.getItem('storage_paused')]), ['false', 'false']);
    const lines = await logMessages(page);
    for (const line of ['Node stopped', 'Worker runtime stopped', 'Storage node stopped']) assert.ok(lines.includes(line), line);
    assert.equal(await text(page, '#nodeEarning'), 'Not earning: the node is stopped');
    await page.waitForTimeout(1500);
    const ticks = await hostTicks(page);
    await page.waitForTimeout(2500);
    assert.equal(await hostTicks(page), ticks, 'the host beats no more');
  });

  test('claiming moves all that is claimable into the balance and the reward ledger; with nothing that shows, Claim is not offered and says so', async () => {
    const accrued = 0.004321; // as a run accrues it (a short run earns next to nothing)
    const cases = [
      // claimable, log line, toast, type
      [accrued, `Claimed ${accrued.toFixed(6)} VELT`, 'success'],
      [0.123456789, 'Claimed 0.123457 VELT', 'success'],
      [0, 'Claim requested but no rewards are ready yet', 'error', 'No claimable rewards yet'],
      // Less than shows at 6 decimals: nothing is offered, and nothing is claimed.
      [0.0000004, 'Claim requested but no rewards are ready yet', 'error', 'No claimable rewards yet'],
    ];
    const address = (await stateOf(page, 'address')).address;
    for (const [claimable, line, type, toastText = line] of cases) {
      await clearToasts(page);
      await setStored(page, [['claimable', 'claimable', claimable]]);
      const before = await stateOf(page, 'balance');
      const entries = await page.evaluate((a) => window.RewardLedger.get(a).length, address);
      const claimed = type === 'success';
      await page.evaluate(() => window.render());
      assert.equal(await page.$eval('#sidebarWalletSummary button', (b) => b.disabled), !claimed, `Claim offered for ${claimable}`);
      if (claimed) await page.click('#sidebarWalletSummary button');
      else await page.evaluate(() => window.claimRewards()); // the action reached another way
      await waitForToast(page, toastText);
      assert.equal((await toasts(page)).at(-1).type, type);
      assert.equal((await logMessages(page)).at(-1), line);
      const after = await stateOf(page, 'balance', 'claimable');
      close(after.balance, before.balance + (claimed ? claimable : 0), `balance after claiming ${claimable}`);
      assert.equal(after.claimable, claimed ? 0 : claimable);
      if (claimed) assert.deepEqual(await page.evaluate(() => [pageStore.getItem('claimable'), Number(pageStore.getItem('balance'))]), ['0', after.balance]);
      // A claim first writes the node's open accrual, when the node ran since the last one.
      const written = (await page.evaluate((a) => window.RewardLedger.get(a), address)).slice(entries).filter((e) => e.type !== 'node_reward');
      if (claimed) {
        assert.deepEqual(written.map((e) => [e.type, e.source, e.amount]), [['claim', 'node_rewards', claimable]]);
      } else {
        assert.deepEqual(written, [], 'nothing claimed, nothing written');
      }
    }
  });

  test("the engine's reports become log lines as text; a report without a message is a runtime update", async () => {
    const cases = [
      [{ level: 'info', message: '<img src=x onerror="window.__pwned=1">' }, '<img src=x onerror="window.__pwned=1">'],
      [{ level: 'error', message: 'Heartbeat failed' }, 'ERROR Heartbeat failed'],
      [{ level: 'error' }, 'ERROR Runtime update'],
      [{ level: 'info', message: { html: '<b>' } }, 'Runtime update'],
      [null, 'Runtime update'],
    ];
    for (const [detail, line] of cases) {
      await page.evaluate((d) => window.dispatchEvent(new CustomEvent('node:runtime-log', { detail: d })), detail);
      assert.equal((await logMessages(page)).at(-1), line, JSON.stringify(detail));
    }
    assert.deepEqual(await page.evaluate(() => [window.__pwned, document.querySelectorAll('#logs *').length]), [undefined, 0]);

    await page.click('#nodeRuntimeCard button');
    assert.deepEqual(await logMessages(page), ['Logs cleared.', 'Node runtime log cleared']);
  });

  test('the four node kinds: gated on the stake, staked from their cards, started, paused and resumed, stopped', async () => {
    await setStored(page, [['staked', 'staked', 0], ['balance', 'balance', 5]]);
    // Without a stake each kind says so and opens its details.
    const gates = [
      ['#startEngagementNodeBtn', 'engagementDetails', 'Stake at least 0.1 VELT to run Social Engagement Node'],
      ['#startGenesisNodeBtn', 'genesisDetails', 'Stake at least 0.1 VELT to run Genesis Node'],
      ['#startNetworkTestNodeBtn', 'networkTestDetails', 'Stake at least 0.1 VELT to run Network Test Node'],
    ];
    for (const [button, details, message] of gates) {
      await clearToasts(page);
      await page.click(button);
      await waitForToast(page, message);
      assert.equal(await page.$eval(`#${details}`, (d) => d.classList.contains('hidden')), false, details);
    }
    assert.deepEqual(await stateOf(page, 'engagementActive', 'genesisActive', 'networkTestActive', 'nodeRunning'),
      { engagementActive: false, genesisActive: false, networkTestActive: false, nodeRunning: false });

    // Genesis compute: staked from its card, which starts it (and the storage node).
    await clearToasts(page);
    await page.fill('#genesisStakeInput', '0.05');
    await page.click('#genesisStakeBtn');
    await waitForToast(page, 'Minimum stake is 0.1 VELT');
    await page.fill('#genesisStakeInput', '0.5');
    await page.press('#genesisStakeInput', 'Enter');
    await waitForToast(page, 'Staked 0.50 VELT');
    await waitForToast(page, 'Genesis node started');
    assert.deepEqual(await page.evaluate(() => ['genesisStatus', 'startGenesisNodeBtn', 'genesisStakeBtn'].map((id) => document.getElementById(id).textContent)),
      ['Running', 'Started', 'Add Stake']);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('startGenesisNodeBtn').disabled, document.getElementById('genesisStakeInput').disabled,
      document.getElementById('stopGenesisNodeBtn').classList.contains('danger-active'), window.state.nodeRunning, pageStore.getItem('genesis_active')]),
    [true, true, true, true, 'true']);
    assert.ok((await logMessages(page)).includes('Staked 0.50 VELT for Genesis Node'));
    const timersRunning = await page.evaluate(() => window.__liveIntervals());

    // "Add Stake" opens the field, and it stays open for typing while the page re-renders.
    await page.click('#genesisStakeBtn');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('genesisStakeInput').disabled, document.getElementById('genesisStakeBtn').textContent, document.activeElement.id]),
      [false, 'Confirm Stake', 'genesisStakeInput']);
    const ticks = await hostTicks(page);
    await page.waitForFunction((n) => window.__hostTicks >= n + 2, ticks);
    assert.equal(await page.$eval('#genesisStakeInput', (i) => i.disabled), false, 'still open after two beats');
    await page.fill('#genesisStakeInput', '0.2');
    await page.click('#genesisStakeBtn');
    await waitForToast(page, 'Staked 0.20 VELT');
    close((await stateOf(page, 'staked')).staked, 0.7, 'staked');
    assert.equal(await page.$eval('#genesisStakeInput', (i) => i.disabled), true);

    // Network test, staked from its card.
    await page.fill('#networkTestStakeInput', '0.3');
    await page.click('#networkTestStakeBtn');
    await waitForToast(page, 'Network test node started');
    assert.equal(await page.evaluate(() => window.__liveIntervals()), timersRunning + 1, 'one timer for the network test runs');

    // Social engagement: the storage node runs, so it starts.
    await page.click('#startEngagementNodeBtn');
    await waitForToast(page, 'Social engagement node started');
    assert.equal(await page.evaluate(() => pageStore.getItem('engagement_active')), 'true');
    assert.equal(await text(page, '#engagementStatus'), 'Running');

    // VeltClick: its own stake, in a field shown beside Start, a pause and a
    // resume that stakes nothing more.
    assert.equal(await page.isVisible('#veltclickStake'), true, 'the stake field shows with the details closed');
    await page.click("button[aria-controls='veltclickDetails']");
    assert.equal(await page.$eval("button[aria-controls='veltclickDetails']", (b) => b.getAttribute('aria-expanded')), 'true');
    await page.fill('#veltclickStake', '999');
    await page.click('#startVeltClickBtn');
    assert.equal(await page.$eval('.dialog-modal .dialog-message', (m) => m.textContent), 'Insufficient balance');
    await clearToasts(page);
    await page.fill('#veltclickStake', '0.2');
    const beforeVeltClick = await stateOf(page, 'balance', 'staked');
    await page.click('#startVeltClickBtn');
    // Started once the stake is kept.
    await page.waitForFunction(() => document.getElementById('veltclickStatus').textContent === 'Running');
    const read = () => page.evaluate(() => ['veltclickStatus', 'veltclickTaskStatus', 'toggleVeltClickBtn', 'startVeltClickBtn'].map((id) => document.getElementById(id).textContent));
    assert.deepEqual(await read(), ['Running', 'Running', 'Pause', 'Started']);
    await page.evaluate(() => window.startVeltClick()); // a second start (Enter in its field) stakes nothing more
    const started = await stateOf(page, 'balance', 'staked', 'veltclickStake');
    close(started.balance, beforeVeltClick.balance - 0.2, 'balance after VeltClick');
    close(started.staked, beforeVeltClick.staked + 0.2, 'staked after VeltClick');
    close(started.veltclickStake, 0.2, 'VeltClick stake');

    await page.click('#toggleVeltClickBtn');
    assert.deepEqual(await read(), ['Paused', 'Inactive', 'Resume', 'Start']);
    assert.equal(await page.evaluate(() => pageStore.getItem('veltclick_active')), 'false');
    await page.click('#toggleVeltClickBtn');
    assert.deepEqual(await read(), ['Running', 'Running', 'Pause', 'Started']);
    const resumed = await stateOf(page, 'balance', 'staked');
    assert.deepEqual(resumed, { balance: started.balance, staked: started.staked }, 'a resume stakes nothing');
    await page.click('#stopVeltClickBtn');
    assert.deepEqual(await read(), ['Stopped', 'Inactive', 'Pause', 'Start']);
    await page.click('#toggleVeltClickBtn');
    assert.equal(await page.$eval('.dialog-modal .dialog-message', (m) => m.textContent), 'Activate node first');
    await clearToasts(page);
    close((await stateOf(page, 'staked')).staked, started.staked, 'the VeltClick stake stays staked');
    const lines = await logMessages(page);
    for (const line of ['VeltClick node paused', 'VeltClick node resumed', 'VeltClick node stopped', 'Genesis compute node activated', 'Network test node activated', 'Social engagement node activated']) {
      assert.ok(lines.includes(line), line);
    }

    // The runs count while active: a genesis cycle every 15 s, a network test every 20 s.
    await waitForLogMessage(page, 'Genesis compute cycle completed (1)', 20000);
    await waitForLogMessage(page, 'Network test run completed (1)', 25000);
    assert.deepEqual(await page.evaluate(() => [pageStore.getItem('genesis_runs'), pageStore.getItem('network_test_runs'),
      document.getElementById('genesisRuns').textContent, document.getElementById('networkTestRuns').textContent]), ['1', '1', '1', '1']);

    // Stopped: flags cleared, the runs' timers gone, the storage node left running.
    for (const [button, message] of [['#stopGenesisNodeBtn', 'Genesis node stopped'], ['#stopNetworkTestNodeBtn', 'Network test node stopped'], ['#stopEngagementNodeBtn', 'Social engagement node stopped']]) {
      await clearToasts(page);
      await page.click(button);
      await waitForToast(page, message);
    }
    assert.deepEqual(await page.evaluate(() => ['genesis_active', 'network_test_active', 'engagement_active'].map((k) => pageStore.getItem(k))), ['false', 'false', 'false']);
    assert.equal(await page.evaluate(() => window.__liveIntervals()), timersRunning - 1, 'the runs\' timers are gone');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('startGenesisNodeBtn').textContent, document.getElementById('genesisStakeInput').disabled]), ['Start', false]);
    assert.equal(await page.evaluate(() => window.state.nodeRunning), true);
  });

  test('screenshots: the node tab with its details open, and the storage modal, wide and narrow', async () => {
    fs.mkdirSync(screenshotDir, { recursive: true });
    await page.evaluate(() => document.getElementById('engagementDetails').classList.add('hidden'));
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await openTab(page, 'node');
      await page.screenshot({ path: path.join(screenshotDir, `node-tab-${width}x${height}.png`), fullPage: true });
      await page.click('#openStorageModalBtn');
      await page.screenshot({ path: path.join(screenshotDir, `storage-modal-${width}x${height}.png`) });
      await page.keyboard.press('Escape');
      assert.equal(await page.$eval('#storageModal', (m) => m.classList.contains('hidden')), true);
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.click('#stopStorageTaskBtn');
  });

  test('a network that fails: the node keeps running and shows offline, retries, and is in touch again by itself', async () => {
    const fresh = await ui.context.newPage();
    await intoDashboard(fresh, env.pages.url);
    await fresh.waitForFunction(() => window.state.storagePath !== '');
    await followHostTicks(fresh);
    const gone = `http://127.0.0.1:${await closedPort()}`;
    await fresh.evaluate((base) => window.Worker.init(window.state, base), gone);
    await openTab(fresh, 'node');
    await fresh.click('#storageToggle');
    assert.equal(await text(fresh, '#storageStatus'), 'Running');
    // The first heartbeat fails: offline at once, and still running, page and host alike.
    await waitForLogMessage(fresh, 'ERROR Network unreachable: the node keeps running and retries');
    assert.match(await text(fresh, '#nodeNetworkStatus'), /^Offline: network unreachable since \d\d:\d\d.*, retrying$/);
    assert.equal(await text(fresh, '#nodeStatusDetail'), await text(fresh, '#nodeNetworkStatus'));
    const ticks = await hostTicks(fresh);
    await fresh.waitForFunction((n) => window.__hostTicks > n + 1, ticks, { timeout: 10000 });
    assert.deepEqual([await text(fresh, '#storageStatus'), await text(fresh, '#nodeStatus')], ['Running', 'Running']);
    assert.equal(await fresh.evaluate(() => pageStore.getItem('node_running')), 'true');
    // The network answers again (here: its address is one that answers): the retry finds it, with no click.
    await fresh.evaluate((base) => window.Worker.init(window.state, base), env.network.url);
    await waitForLogMessage(fresh, 'Network reachable again', 30000);
    await fresh.waitForFunction(() => document.getElementById('nodeNetworkStatus').textContent.startsWith('In touch with the network: last heartbeat acknowledged'));
    await fresh.click('#stopStorageTaskBtn');
    await fresh.close();
    assert.deepEqual(ui.errors, []);
  });

  test('relaunched with the node marked running: it resumes, engine, host and heartbeat, and the stopped hour is not counted', async () => {
    // The relaunched program has this one page: no other runs the engine.
    await page.goto('about:blank');
    const fresh = await ui.context.newPage();
    await fresh.goto(env.pages.url);
    await fresh.evaluate(() => {
      pageStore.setItem('node_running', 'true');
      pageStore.setItem('node_last_tick', String(Date.now() - 3600 * 1000));
      // The last engine's report is as old: no page ran the node since.
      pageStore.setItem('node_contact', JSON.stringify({ uptime: 5, ackAt: null, offlineSince: null, at: Date.now() - 3600 * 1000 }));
      return pageStore.flushed();
    });
    await intoDashboard(fresh, env.pages.url);
    await followHostTicks(fresh);
    await waitForLogMessage(fresh, 'Node resumed');
    assert.deepEqual([await text(fresh, '#storageStatus'), await text(fresh, '#nodeStatus')], ['Running', 'Running']);
    await fresh.waitForFunction(() => window.__hostTicks >= 2, null, { timeout: 10000 });
    await waitForLogMessage(fresh, 'Heartbeat sent');
    await fresh.waitForFunction(() => window.state.blocks >= 1 && document.getElementById('nodeNetworkStatus').textContent.startsWith('In touch'));
    const { uptime } = await stateOf(fresh, 'uptime');
    assert.ok(uptime < 0.01, `uptime ${uptime}: the hour before the relaunch was counted`);
    // What the clocks and the node's fields did, for the message of a failure below.
    await fresh.evaluate(() => {
      window.__clockTrail = [];
      const note = () => {
        const s = window.state;
        window.__clockTrail.push([Date.now(), Math.round(performance.now()), s.uptime, s.nodeRunning, s.lastTick, document.visibilityState].join(' '));
      };
      note();
      setInterval(note, 250);
    });
    const clockTrail = async () => (await fresh.evaluate(() => window.__clockTrail)).join('\n');

    // Stopped, the ticker counts downtime instead.
    await openTab(fresh, 'node');
    const downtime = (await stateOf(fresh, 'downtimeMinutes')).downtimeMinutes;
    await fresh.click('#stopStorageTaskBtn');
    const stoppedUptime = (await stateOf(fresh, 'uptime')).uptime;
    await fresh.waitForFunction((d) => window.state.downtimeMinutes > d, downtime, { timeout: 8000 });
    assert.equal(await fresh.evaluate(() => Number(pageStore.getItem('node_downtime_minutes'))), (await stateOf(fresh, 'downtimeMinutes')).downtimeMinutes);
    const laterUptime = (await stateOf(fresh, 'uptime')).uptime;
    assert.equal(laterUptime, stoppedUptime, `no uptime while stopped; Date.now, performance.now, uptime, running, last tick, visibility:\n${await clockTrail()}`);
    await fresh.close();
    assert.deepEqual(ui.errors, []);
  });

  test('logging out while the node runs asks first: Cancel keeps it running, Log Out stops it and locks', async () => {
    const fresh = await ui.context.newPage();
    await intoDashboard(fresh, env.pages.url);
    await openTab(fresh, 'node');
    if (!(await stateOf(fresh, 'nodeRunning')).nodeRunning) await fresh.click('#storageToggle');
    await fresh.waitForFunction(() => window.state.nodeRunning === true);
    const question = '.dialog-modal .dialog-message';
    await fresh.click('#logoutBtn');
    assert.equal(await text(fresh, question), 'Log out and stop the node?');
    assert.deepEqual(await fresh.$$eval('.dialog-modal button', (b) => b.map((x) => x.textContent)), ['Log Out', 'Cancel']);
    await fresh.click('.dialog-modal button:text-is("Cancel")');
    await fresh.waitForTimeout(300);
    assert.deepEqual([await stateOf(fresh, 'nodeRunning'), await fresh.evaluate(() => pageStore.getItem('node_running'))], [{ nodeRunning: true }, 'true']);
    await fresh.click('#logoutBtn');
    await Promise.all([fresh.waitForNavigation(), fresh.click('.dialog-modal button:text-is("Log Out")')]);
    await fresh.waitForFunction(() => document.getElementById('login').style.display === 'block');
    assert.equal(await fresh.evaluate(() => pageStore.getItem('node_running')), null);
    await fresh.close();
  });
});
