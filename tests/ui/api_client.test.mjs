// The dashboard's API client in Chromium, through the real bridge and host,
// against the local test network: faucet, signed transfers, the ledger's
// authority over the balance, network statistics and the update check; and
// against a peer that answers badly.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { someAddress, tempDir } from '../peers/network/network_process.mjs';
import { intoDashboard, settled, toasts, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { answerTransferReview, sendConfirmed } from '../support/transfer_review.mjs';

const folder = tempDir();
const releaseFile = path.join(folder, 'release.json');
const writeRelease = (release) => fs.writeFileSync(releaseFile, JSON.stringify(release));

// A peer that misbehaves in the ways a real network can.
function startBadPeer() {
  const server = http.createServer((req, res) => {
    const headers = { 'Access-Control-Allow-Origin': req.headers.origin ?? '*', 'Access-Control-Allow-Headers': 'Content-Type' };
    if (req.method === 'OPTIONS') return res.writeHead(204, headers).end();
    const mode = server.mode;
    if (mode === 'drop') return req.socket.destroy();
    if (mode === 'html-500') return res.writeHead(500, { ...headers, 'Content-Type': 'text/html' }).end('<b>down</b>');
    if (mode === 'error-500') return res.writeHead(500, headers).end('{"error":"DB_DOWN"}');
    if (mode === 'not-json') return res.writeHead(200, headers).end('<html>surprise</html>');
    if (mode === 'text-numbers') return res.writeHead(200, headers).end('{"account":{"balance":"900","nonce":"5"}}');
    if (mode === 'slow-credit') {
      const answer = JSON.stringify({ account: { balance: 500, nonce: 0 }, faucet: { maxRequests: 3, remaining: 1 } });
      return setTimeout(() => res.writeHead(200, { ...headers, 'Content-Type': 'application/json' }).end(answer), 1500);
    }
    return res.writeHead(404, headers).end();
  });
  server.mode = 'drop';
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The test network started with `args`, and the dashboard on it through the
// bridge, on the wallet tab; `clock`: the page's clock is installed first.
async function walletOnNetwork(args, { clock = false } = {}) {
  const f = await pageFixture({ network: { args } });
  const { network: net, pages, page } = f;
  if (clock) await page.clock.install();
  await intoDashboard(page, pages.url);
  await page.evaluate(() => window.showTab('wallet'));
  await settled(page);
  const address = await page.evaluate(() => window.state.address);
  return { f, net, pages, page, address };
}

describe('API client against the test network', () => {
  let f;
  let net;
  let pages;
  let page;
  let address;

  const account = async () => (await net.get('/api/ledger', { action: 'account', address, network: 'testnet' })).body.account;
  const pageState = () => page.evaluate(() => ({ balance: window.state.balance, remaining: window.state.faucetRemaining }));
  const clearToasts = () => page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
  const useBase = (base) => page.evaluate((b) => (b ? pageStore.setItem('api_base::testnet', b) : pageStore.removeItem('api_base::testnet')), base);

  before(async () => {
    writeRelease({ version: '0.1.3' });
    ({ f, net, pages, page, address } = await walletOnNetwork(['--release', releaseFile]));
  });
  after(() => f?.stop());

  test('the faucet credits from the backend three times; the network refuses a fourth', async () => {
    await page.waitForFunction(() => document.getElementById('faucetQuotaText').textContent === '3 faucet requests remaining');
    for (let i = 1; i <= 3; i++) {
      await clearToasts();
      await page.click('#requestFaucetBtn');
      await waitForToast(page, 'Testnet faucet credited');
      // On top of the starting 1 VELT of the installation's first wallet.
      assert.deepEqual(await pageState(), { balance: 1 + 25 * i, remaining: 3 - i });
    }
    assert.deepEqual(await account(), { address, balance: 75, nonce: 0 });
    // Each request named the engine's node id, which the network counts.
    const nodeId = await page.evaluate(() => window.Worker.NodeIdentity.getNodeId());
    assert.equal(JSON.parse(fs.readFileSync(net.stateFile, 'utf8')).networks.testnet.faucet.node[nodeId], 3);
    assert.equal(await page.$eval('#requestFaucetBtn', (b) => b.disabled), true);
    assert.equal(await page.$eval('#faucetQuotaText', (e) => e.textContent), 'Faucet limit reached for this wallet');
    const credits = await page.evaluate((a) => window.RewardLedger.get(a).filter((e) => e.type === 'faucet'), address);
    assert.deepEqual(credits.map((e) => [e.source, e.amount, e.meta.network, e.meta.effect.free]), Array(3).fill(['network_faucet', 25, 'testnet', 25]));

    // The page believes one is left; the network knows better, and nothing is credited.
    await page.evaluate(() => { window.state.faucetRemaining = 1; });
    await page.evaluate(() => window.requestTestnetFaucet());
    await waitForToast(page, 'Testnet faucet limit reached. Each wallet/node/device is capped at 3 requests.');
    assert.equal((await pageState()).balance, 76);
    assert.match(await page.$eval('#logs', (e) => e.textContent), /Testnet faucet rejected: limit reached/);
  });

  test('a transfer signed by the host is accepted by the network; a second sent while it is on its way is turned away', async () => {
    const recipient = someAddress();
    await clearToasts();
    await page.fill('#sendAddress', ` ${recipient.toUpperCase().replace('0X', '0x')} `);
    await page.fill('#sendAmount', '5');
    // Cancelled at the review: nothing is signed or sent, and the form is kept.
    const cancelled = page.evaluate(() => window.sendVELT());
    await answerTransferReview(page, 'Cancel');
    await cancelled;
    assert.deepEqual(await account(), { address, balance: 75, nonce: 0 });
    assert.equal(await page.inputValue('#sendAmount'), '5');
    assert.deepEqual(await toasts(page), []);
    assert.match(await page.$eval('#logs', (e) => e.textContent), /Transfer cancelled before it was signed/);
    const sending = page.evaluate(() => window.sendVELT());
    // Reviewed in full before the wallet signs: the recipient as typed, the
    // amount and what the on-chain balance will be.
    assert.deepEqual(await answerTransferReview(page), {
      To: recipient.toUpperCase().replace('0X', '0x'), Amount: '5.000000 VELT', Network: 'Testnet', 'Balance after': '70.000000 VELT',
    });
    await sending;
    await waitForToast(page, 'On-chain transfer confirmed');
    assert.deepEqual(await account(), { address, balance: 70, nonce: 1 });
    assert.equal((await pageState()).balance, 71);
    assert.deepEqual([await page.inputValue('#sendAddress'), await page.inputValue('#sendAmount')], ['', '']);
    const entry = await page.evaluate((a) => window.RewardLedger.get(a).at(-1), address);
    assert.equal(entry.type, 'transfer');
    assert.equal(entry.amount, -5);
    assert.equal(entry.meta.direction, 'outbound');
    assert.match(entry.meta.txId, /\S/);
    assert.match(await page.$eval('#logs', (e) => e.textContent), new RegExp(`Submitted on-chain transfer ${entry.meta.txId}`));

    // Two sends at once: the second is turned away before anything is sent.
    await clearToasts();
    await page.fill('#sendAddress', recipient);
    await page.fill('#sendAmount', '1');
    await sendConfirmed(page, () => page.evaluate(() => Promise.all([window.sendVELT(), window.sendVELT()])));
    const texts = (await toasts(page)).map((t) => t.text).sort();
    assert.deepEqual(texts, ['A transfer is already being sent', 'On-chain transfer confirmed']);
    assert.deepEqual(await account(), { address, balance: 69, nonce: 2 });
  });

  test('the send form refuses bad input before anything is sent', async () => {
    const cases = [
      ['abc1234', '1', 'Enter a valid recipient address'],
      ['', '1', 'Enter a valid recipient address'],
      [someAddress(), '0', 'Enter a valid amount'],
      [someAddress(), '-2', 'Enter a valid amount'],
      [someAddress(), '', 'Enter a valid amount'],
      [someAddress(), '1000', 'Insufficient on-chain balance'],
    ];
    for (const [to, amount, message] of cases) {
      await clearToasts();
      await page.fill('#sendAddress', to);
      await page.fill('#sendAmount', amount);
      await page.evaluate(() => window.sendVELT());
      await waitForToast(page, message);
    }
    assert.deepEqual(await account(), { address, balance: 69, nonce: 2 });
  });

  test('network statistics come from the network', async () => {
    await page.evaluate(() => window.loadNetworkStats());
    const stats = (await net.get('/api/node/stats', { network: 'testnet' })).body;
    assert.equal(await page.$eval('#networkNodes', (e) => e.textContent), String(stats.nodes));
    assert.equal(await page.$eval('#networkStorage', (e) => e.textContent), String(stats.storage));
  });

  test('update check: up to date, then a newer release opens its installer link', async () => {
    await clearToasts();
    await page.evaluate(() => window.updateNode());
    await waitForToast(page, 'Node is up to date (0.1.3)');

    const installer = 'https://downloads.example/veltrane-node_0.2.0_amd64.deb';
    writeRelease({ version: '0.2.0', platforms: { 'linux-x86_64': { url: installer, signature: 'none' } } });
    await clearToasts();
    await page.evaluate(() => window.updateNode());
    await waitForToast(page, 'Update 0.2.0 available. Opening installer download.');
    const deadline = Date.now() + 10000;
    while (!pages.bridge.stderr().includes(installer) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.match(pages.bridge.stderr(), new RegExp(`"opened":"url","target":"${installer.replace(/\./g, '\\.')}"`));
    assert.match(await page.$eval('#logs', (e) => e.textContent), /Update available: 0\.1\.3 -> 0\.2\.0/);

    // A release with installers for Windows only: this Linux program opens none of them.
    const windowsOnly = 'https://downloads.example/veltrane-node-0.3.0-setup.exe';
    writeRelease({ version: '0.3.0', platforms: { 'windows-x86_64': { url: windowsOnly, signature: 'none' } }, downloads: { nsis: windowsOnly } });
    await clearToasts();
    await page.evaluate(() => window.updateNode());
    await waitForToast(page, 'No installer for Linux in release 0.3.0; see the release page');
    await page.waitForTimeout(500);
    assert.ok(!pages.bridge.stderr().includes(windowsOnly), 'no Windows installer was opened');
    writeRelease({ version: '0.1.3' });
  });

  test('backend reward totals are credited by their increase only', async () => {
    const outcome = await page.evaluate(async () => {
      const s = window.state;
      const before = { balance: s.balance, earned: s.earned, entries: window.RewardLedger.get(s.address).length };
      window.setCreditedBackendReward('task', 0.1);
      // All at once, as two syncs may answer: each is credited on the total the one before it kept.
      const steps = await Promise.all([0.3, 0.25, 0.3, 0.4000001].map((total) => window.applyBackendRewardDelta('task', total, 'tasks')));
      return {
        steps,
        balance: Math.round((s.balance - before.balance) * 1e6) / 1e6,
        earned: Math.round((s.earned - before.earned) * 1e6) / 1e6,
        entries: window.RewardLedger.get(s.address).length - before.entries,
        credited: window.getCreditedBackendReward('task'),
      };
    });
    // 0.3 after 0.1 adds 0.2; a smaller or equal total adds nothing; the next increase is rounded to 6 decimals.
    assert.deepEqual(outcome, { steps: [0.2, 0, 0, 0.1], balance: 0.3, earned: 0.3, entries: 2, credited: 0.4000001 });
    assert.match(await page.$eval('#logs', (e) => e.textContent), /Reward pending \+0\.200000 VELT from task\. Claimable \d+\.\d{6} VELT/);
  });

  test('when the network is unreachable or answers badly, the page keeps its state and credits nothing twice', async () => {
    let localPart;
    const bad = await startBadPeer();
    const base = `http://127.0.0.1:${bad.address().port}`;
    try {
      await useBase(base);
      const before = await pageState();
      // The part of the balance that is local (the starting 1 VELT, rewards), on top of the network's.
      localPart = before.balance - (await account()).balance;

      // Unreachable: the network may have credited the request, so nothing is credited here, not even locally.
      bad.mode = 'drop';
      await page.evaluate(() => { window.state.faucetRemaining = 3; });
      await clearToasts();
      await page.evaluate(() => window.requestTestnetFaucet());
      await waitForToast(page, 'Testnet faucet request not confirmed. Request again to check it.');
      assert.deepEqual(await pageState(), { balance: before.balance, remaining: 3 });

      // A server error is no reason to credit locally: it goes to the global error report.
      for (const [mode, code] of [['html-500', 'REQUEST_500'], ['error-500', 'DB_DOWN']]) {
        bad.mode = mode;
        await clearToasts();
        await page.click('#requestFaucetBtn');
        await page.waitForFunction((c) => [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes(c)), code);
        assert.equal((await pageState()).balance, before.balance, mode);
      }

      // Transfers change nothing locally unless the network accepted them;
      // an account answer that is not JSON is no account to send from.
      for (const [mode, message] of [['drop', 'Unable to submit on-chain transfer'], ['error-500', 'Unable to submit on-chain transfer'], ['not-json', 'Unable to submit on-chain transfer'], ['text-numbers', 'Unable to submit on-chain transfer']]) {
        bad.mode = mode;
        await clearToasts();
        await page.fill('#sendAddress', someAddress());
        await page.fill('#sendAmount', mode === 'not-json' ? '500' : '1');
        await page.evaluate(() => window.sendVELT());
        await waitForToast(page, message);
        assert.equal((await pageState()).balance, before.balance, mode);
      }

      // A slow answer changes nothing until it comes, and then counts once.
      bad.mode = 'slow-credit';
      await clearToasts();
      const pending = page.evaluate(() => window.requestTestnetFaucet());
      await page.waitForTimeout(500);
      assert.equal((await pageState()).balance, before.balance, 'nothing while the answer is on its way');
      await pending;
      // This network says the wallet holds 500: the balance moves by what it says it gained.
      const held = (await account()).balance;
      const credited = await pageState();
      assert.equal(credited.remaining, 1);
      assert.ok(Math.abs(credited.balance - (before.balance + 500 - held)) < 1e-9, String(credited.balance));

      // Statistics fall back to the local figures; the update check says it could not check.
      bad.mode = 'not-json';
      await page.evaluate(() => window.loadNetworkStats());
      assert.equal(await page.$eval('#networkNodes', (e) => e.textContent), String(await page.evaluate(() => window.state.peers)));
      bad.mode = 'drop';
      await clearToasts();
      await page.evaluate(() => window.updateNode());
      await waitForToast(page, 'Unable to check for updates');
    } finally {
      await useBase(null);
      bad.close();
    }

    // Back on the real network, whose balance is authoritative for what it
    // holds: the balance is again its balance plus the local part.
    await page.evaluate(() => window.syncLedgerAccount());
    const held = (await account()).balance;
    assert.ok(Math.abs((await pageState()).balance - (held + localPart)) < 1e-9);
    const last = await page.evaluate((a) => window.RewardLedger.get(a).at(-1), address);
    assert.equal(last.type, 'network');
    assert.ok(Math.abs(last.amount - (held - 500)) < 1e-9, String(last.amount));
  });
});

describe('answers lost, late or malformed', () => {
  const NOT_CONFIRMED = 'On-chain transfer not confirmed yet. Press Send to check it before sending again.';
  const FAUCET_NOT_CONFIRMED = 'Testnet faucet request not confirmed. Request again to check it.';
  let f;
  let net;
  let page;
  let address;

  const account = async () => (await net.get('/api/ledger', { action: 'account', address, network: 'testnet' })).body.account;
  const pageView = () => page.evaluate(() => ({
    balance: window.state.balance,
    entries: window.RewardLedger.get(window.state.address).length,
  }));
  const clearToasts = () => page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
  const toastTexts = async () => (await toasts(page)).map((t) => t.text);
  // The network has taken `count` requests that a rule made it hold.
  const heldCount = () => net.stderr().split('\n').filter((l) => l.includes('"misbehaved":"hold"')).length;
  const waitForHeld = async (count) => {
    for (const deadline = Date.now() + 30000; heldCount() < count;) {
      if (Date.now() > deadline) throw new Error(`the network holds ${heldCount()} requests, not ${count}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  };

  before(async () => {
    // The page's clock runs as ever, and is moved on by hand past a time limit.
    ({ f, net, page, address } = await walletOnNetwork(['--test-controls'], { clock: true }));
  });
  after(() => f?.stop());

  test('a faucet answer that is lost, cut off or malformed credits nothing; the same request sent again is credited once', async () => {
    await page.waitForFunction(() => document.getElementById('faucetQuotaText').textContent === '3 faucet requests remaining');
    const cases = [
      // Answers the network gives without crediting.
      { mode: 'body', body: '{"account":{"address":"x","balance":1e303,"nonce":0},"faucet":{"maxRequests":3,"remaining":2}}', done: false },
      { mode: 'body', body: '{"faucet":{"maxRequests":3,"remaining":2}}', done: false },
      { mode: 'body', body: '{"account":{"balance":"25"}}', done: false },
      { mode: 'body', body: '{"account":{"balance":-25}}', done: false },
      // The network credits, and its answer is cut off, 200 MiB of blanks, or lost.
      { mode: 'truncate', done: true },
      { mode: 'whitespace', done: true },
      { mode: 'lose', done: true },
    ];
    let credited = 0;
    for (const c of cases) {
      const what = `${c.mode} ${c.body ?? ''}`;
      const before = await pageView();
      await net.misbehave({ path: '/api/ledger', action: 'faucet', mode: c.mode, body: c.body });
      await clearToasts();
      await page.click('#requestFaucetBtn');
      await waitForToast(page, FAUCET_NOT_CONFIRMED);
      assert.deepEqual(await pageView(), before, `${what}: nothing credited, the balance is not replaced`);
      assert.deepEqual(await toastTexts(), [FAUCET_NOT_CONFIRMED], what);
      assert.equal((await account()).balance, credited + (c.done ? 25 : 0), what);
      await net.reset();
      if (!c.done) continue;

      // Asked again, the network knows the request: one credit, answered as the first time.
      await clearToasts();
      await page.click('#requestFaucetBtn');
      await waitForToast(page, 'Testnet faucet credited');
      credited += 25;
      assert.equal((await account()).balance, credited, `${what}: credited once`);
      // The network's balance plus the starting 1 VELT; one ledger entry for the credit.
      assert.deepEqual(await pageView(), { balance: credited + 1, entries: before.entries + 1 }, what);
    }
    assert.equal(await page.$eval('#faucetQuotaText', (e) => e.textContent), 'Faucet limit reached for this wallet');
  });

  test('a transfer whose answer is lost is not sent twice: the next Send learns from the account nonce whether it was applied', async () => {
    const cases = [
      { mode: 'lose', applied: true },
      { mode: 'drop', applied: false },
      { mode: 'truncate', applied: true },
      { mode: 'body', body: '{"account":{"balance":1e303,"nonce":9},"tx":{"txId":"0xfake"}}', applied: false },
    ];
    for (const c of cases) {
      const recipient = someAddress();
      const start = await account();
      const before = await pageView();
      await net.misbehave({ path: '/api/ledger', action: 'submit', mode: c.mode, body: c.body });
      await page.fill('#sendAddress', recipient);
      await page.fill('#sendAmount', '5');
      await clearToasts();
      await page.click('#sendVeltBtn');
      await answerTransferReview(page);
      await waitForToast(page, NOT_CONFIRMED);
      assert.deepEqual(await pageView(), before, `${c.mode}: nothing changes here`);
      assert.deepEqual([await page.inputValue('#sendAddress'), await page.inputValue('#sendAmount')], [recipient, '5'], 'the form is kept');
      assert.equal((await account()).nonce, start.nonce + (c.applied ? 1 : 0), c.mode);
      await net.reset();

      await clearToasts();
      await page.click('#sendVeltBtn');
      // One that was applied is settled as it was sent; one that was not is a new transfer, reviewed again.
      if (!c.applied) await answerTransferReview(page);
      await waitForToast(page, 'On-chain transfer confirmed');
      const after = await account();
      assert.deepEqual([after.nonce, after.balance], [start.nonce + 1, start.balance - 5], `${c.mode}: one transfer of 5`);
      assert.deepEqual(await pageView(), { balance: after.balance + 1, entries: before.entries + 1 }, c.mode);
      const entry = await page.evaluate((a) => window.RewardLedger.get(a).at(-1), address);
      assert.deepEqual([entry.source, entry.amount], [recipient, -5], c.mode);
      assert.match(entry.meta.txId, /^0x[0-9a-f]{64}$/, `${c.mode}: the network's own transaction id`);
      assert.deepEqual([await page.inputValue('#sendAddress'), await page.inputValue('#sendAmount')], ['', '']);
    }

    // Lost, then the page reloaded (its memory gone) and the wallet unlocked
    // again: the held transfer is in the host's store, and Send settles it.
    {
      const recipient = someAddress();
      const start = await account();
      await net.misbehave({ path: '/api/ledger', action: 'submit', mode: 'lose' });
      await page.fill('#sendAddress', recipient);
      await page.fill('#sendAmount', '5');
      await clearToasts();
      await page.click('#sendVeltBtn');
      await answerTransferReview(page);
      await waitForToast(page, NOT_CONFIRMED);
      await net.reset();
      await intoDashboard(page, f.url);
      await page.evaluate(() => window.showTab('wallet'));
      await settled(page);
      await page.fill('#sendAddress', recipient);
      await page.fill('#sendAmount', '5');
      await clearToasts();
      await page.click('#sendVeltBtn');
      await waitForToast(page, 'On-chain transfer confirmed');
      const after = await account();
      assert.deepEqual([after.nonce, after.balance], [start.nonce + 1, start.balance - 5], 'reloaded: one transfer of 5');
    }

    // An account answer behind the network's nonce: the network refuses the transfer.
    const start = await account();
    await net.misbehave({ method: 'GET', path: '/api/ledger', action: 'account', mode: 'body', body: `{"account":{"balance":${start.balance},"nonce":0}}` });
    await page.fill('#sendAddress', someAddress());
    await page.fill('#sendAmount', '1');
    await clearToasts();
    await page.click('#sendVeltBtn');
    await answerTransferReview(page);
    await waitForToast(page, 'Account nonce is out of date, try again');
    await net.reset();
    assert.deepEqual(await account(), start);
  });

  test('a task and a referral answer that arrive after a network switch change only their own network\'s book', async () => {
    // On the test network: a task done and a referee of this wallet's code.
    await net.post('/api/tasks', { wallet: address, taskId: 'join_tg', network: 'testnet' });
    const ownCode = await page.evaluate(() => window.getReferralCode());
    await net.post('/api/referral', { wallet: someAddress(), code: ownCode, network: 'testnet' });
    const earned = () => page.evaluate(() => window.state.earned);
    const testnetBefore = await earned();
    // Both answers held while the person switches to mainnet.
    const heldBefore = heldCount();
    await net.misbehave({ method: 'GET', path: '/api/tasks', mode: 'hold' });
    await net.misbehave({ method: 'GET', path: '/api/referral', mode: 'hold' });
    const syncing = page.evaluate(() => window.syncBackendAuthorityState());
    await waitForHeld(heldBefore + 2);
    assert.equal(await page.evaluate(() => window.switchNetwork()), 'mainnet');
    const mainnetBefore = await earned();
    await net.reset();
    await syncing;
    await page.evaluate(() => window.syncBackendAuthorityState());
    assert.equal(await earned(), mainnetBefore, 'mainnet earned nothing of testnet\'s');
    // Back on the test network, its own sync credits both, once.
    assert.equal(await page.evaluate(() => window.switchNetwork()), 'testnet');
    await page.evaluate(() => window.syncBackendAuthorityState());
    await page.evaluate(() => window.syncBackendAuthorityState());
    const { body: tasks } = await net.get('/api/tasks', { wallet: address, network: 'testnet' });
    const { body: referral } = await net.get('/api/referral', { wallet: address, ownCode, network: 'testnet' });
    const credited = tasks.rewards.task + referral.rewards.referral;
    assert.ok(credited > 0);
    assert.ok(Math.abs(await earned() - (testnetBefore + credited)) < 1e-9, `${await earned()} = ${testnetBefore} + ${credited}`);
  });

  test('one transfer at a time: Send is busy while one is on its way, and an answer that never comes runs out of time', async () => {
    const start = await account();
    const heldBefore = heldCount();
    const button = () => page.$eval('#sendVeltBtn', (b) => ({ disabled: b.disabled, text: b.textContent }));
    await net.misbehave({ path: '/api/ledger', action: 'submit', mode: 'hold' });
    await page.fill('#sendAddress', someAddress());
    await page.fill('#sendAmount', '2');
    await clearToasts();
    await page.click('#sendVeltBtn');
    await answerTransferReview(page);
    await waitForHeld(heldBefore + 1);
    assert.deepEqual(await button(), { disabled: true, text: 'Sending…' });
    // Enter in the amount field, as a second press would.
    await page.press('#sendAmount', 'Enter');
    await waitForToast(page, 'A transfer is already being sent');
    await net.release();
    await waitForToast(page, 'On-chain transfer confirmed');
    assert.deepEqual(await button(), { disabled: false, text: 'Send' });
    assert.deepEqual((await account()).nonce, start.nonce + 1, 'one transfer');

    // Held for good: past the time limit the transfer stands unconfirmed.
    await page.fill('#sendAddress', someAddress());
    await page.fill('#sendAmount', '2');
    await clearToasts();
    await page.click('#sendVeltBtn');
    await answerTransferReview(page);
    await waitForHeld(heldBefore + 2);
    await page.clock.fastForward(31000);
    await waitForToast(page, NOT_CONFIRMED);
    assert.deepEqual(await button(), { disabled: false, text: 'Send' });
    await net.reset();
    await clearToasts();
    await page.click('#sendVeltBtn');
    await waitForToast(page, 'On-chain transfer confirmed');
    const after = await account();
    assert.deepEqual([after.nonce, after.balance], [start.nonce + 2, start.balance - 4], 'two transfers of 2 in all');
  });

  test('amounts beyond what VELT can be, negative or of the wrong type are malformed answers: nothing is credited', async () => {
    const cases = [
      { rule: { method: 'GET', path: '/api/tasks', body: '{"tasks":[],"rewards":{"task":1e303}}' }, sync: 'syncTasksFromBackend' },
      { rule: { method: 'GET', path: '/api/tasks', body: '{"tasks":[],"rewards":{"task":"0.5"}}' }, sync: 'syncTasksFromBackend' },
      { rule: { method: 'GET', path: '/api/referral', body: '{"referrals":[],"rewards":{"referral":-3}}' }, sync: 'syncReferralFromBackend' },
      { rule: { method: 'GET', path: '/api/referral', body: '{"referrals":[],"rewards":{"referral":2e12}}' }, sync: 'syncReferralFromBackend' },
      { rule: { method: 'GET', path: '/api/ledger', action: 'account', body: '{"account":{"balance":1e303,"nonce":0}}' }, sync: 'syncLedgerAccount' },
      { rule: { method: 'GET', path: '/api/ledger', action: 'account', body: '{"account":{"balance":5,"nonce":-1}}' }, sync: 'syncLedgerAccount' },
    ];
    const view = () => page.evaluate(() => ({
      balance: window.state.balance,
      earned: window.state.earned,
      entries: window.RewardLedger.get(window.state.address).length,
      task: window.getCreditedBackendReward('task'),
      referral: window.getCreditedBackendReward('referral'),
    }));
    for (const c of cases) {
      const before = await view();
      await net.misbehave({ mode: 'body', ...c.rule });
      const outcome = await page.evaluate((name) => window[name]().then(() => 'done', (e) => e.code), c.sync);
      await net.reset();
      assert.equal(outcome, 'MALFORMED_ANSWER', c.rule.body);
      assert.deepEqual(await view(), before, c.rule.body);
    }
    assert.doesNotMatch(await page.$eval('#dashboard', (e) => e.textContent), /Infinity|NaN/);
  });

  test('the network tiles are read again every minute while the overview is shown, and on coming back to it', async () => {
    await page.evaluate(() => window.showTab('overview'));
    await net.misbehave({ method: 'GET', path: '/api/node/stats', mode: 'body', body: '{"nodes":42,"storage":"7 TB"}' });
    await page.clock.fastForward(61000);
    await page.waitForFunction(() => document.getElementById('networkNodes').textContent === '42');
    assert.equal(await page.$eval('#networkStorage', (e) => e.textContent), '7 TB');
    await page.evaluate(() => window.showTab('wallet'));
    await net.reset();
    await net.misbehave({ method: 'GET', path: '/api/node/stats', mode: 'body', body: '{"nodes":43,"storage":"8 TB"}' });
    await page.clock.fastForward(61000);
    await page.waitForTimeout(300);
    assert.equal(await page.$eval('#networkNodes', (e) => e.textContent), '42', 'not while another tab is shown');
    await page.evaluate(() => window.showTab('overview'));
    await page.waitForFunction(() => document.getElementById('networkNodes').textContent === '43');
    await net.reset();
    await page.evaluate(() => window.showTab('wallet'));
  });
});

describe('without the API', () => {
  test('web pages on another origin than the API credit the faucet locally, three times a wallet on a device, as pending apart from the balance', async () => {
    const f = await pageFixture({ web: true, open: 'dashboard' });
    const { page } = f;
    try {
      await page.evaluate(() => window.showTab('wallet'));
      const balance = () => page.evaluate(() => window.state.balance);
      const start = await balance();
      for (let i = 1; i <= 3; i++) {
        await page.click('#requestFaucetBtn');
        await waitForToast(page, 'Local testnet faucet credited');
        await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
        // The network never gave it: pending, not spendable.
        assert.deepEqual(await page.evaluate(() => [window.state.balance, window.state.pendingCredit]), [start, i]);
      }
      assert.equal(await page.$eval('#walletDetailsCard .pending-row', (e) => e.classList.contains('hidden') ? 'hidden' : e.textContent), 'Pending3.00 VELT');
      assert.equal(await page.$eval('#walletPendingDetail', (e) => e.textContent), '+3.00 VELT pending, not confirmed by the network');
      await page.evaluate(() => window.render());
      assert.equal(await page.$eval('#rewardFeed li', (e) => e.textContent), 'faucet (pending): 1.000000 VELT', 'the feed marks it pending too');
      await page.evaluate((amount) => { document.getElementById('stakeAmount').value = String(amount); window.stake(); }, start + 1);
      assert.equal(await page.$eval('#stakeMsg', (e) => e.textContent), 'Insufficient balance', 'pending VELT cannot be staked');
      await page.evaluate(() => window.requestTestnetFaucet());
      await waitForToast(page, 'Testnet faucet limit reached');
      assert.deepEqual(await page.evaluate(() => [window.state.balance, window.state.pendingCredit]), [start, 3]);
    } finally {
      await f.stop();
    }
  });
});
