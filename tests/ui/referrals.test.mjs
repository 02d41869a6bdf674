// Referrals in Chromium through the real bridge against the test network:
// the own code and link, self-referrals refused before any request, an
// activation online credited once, the referral list and status synced over
// the fallback bases, and an activation made without the server that is sent
// once an API endpoint that answers is saved.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { someAddress, startNetwork } from '../peers/network/network_process.mjs';
import { clearToasts, openTab, stateOf, text, waitForLogMessage } from './node_pages.mjs';
import { desktopPages, intoDashboard, screenshotDir, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { NOWHERE } from './test_deployment.mjs';

const BOX = '#referralActivationCard .refActivationBox';
const INPUT = `${BOX} .refActivateInput`;
const LANDING = 'https://veltrane.network/referral/';
const UNREACHABLE = 'Referral server is unreachable. Paste the full referral link so the app can resolve the wallet locally.';

const close = (actual, wanted, what) => assert.ok(Math.abs(actual - wanted) < 1e-9, `${what}: ${actual} is not ${wanted}`);

async function typeAndActivate(page, typed) {
  await clearToasts(page);
  await page.fill(INPUT, typed);
  await page.press(INPUT, 'Enter');
}

const preview = (page) =>
  page.$eval(`${BOX} .refPreview`, (p) => ({
    shown: !p.classList.contains('hidden'),
    danger: p.classList.contains('danger'),
    code: p.querySelector('.refPreviewCode').textContent,
    wallet: p.querySelector('.refPreviewWallet').textContent,
  }));

const activity = (page) => page.$$eval('#refList li', (items) => items.map((li) => li.textContent));

const ledger = (page) =>
  page.evaluate(() => window.RewardLedger.get(window.state.address).map(({ type, source, amount }) => ({ type, source, amount })));

// Every referral request the page sends from now on: method, origin and body.
function recordReferralRequests(page) {
  const sent = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname !== '/api/referral') return;
    sent.push({ method: request.method(), origin: url.origin, body: request.postData() ? JSON.parse(request.postData()) : null });
  });
  return sent;
}

// A made-up wallet that owns the code on the test network.
async function codeOwner(network, code) {
  const wallet = someAddress();
  const answer = await network.get('/api/referral', { wallet, ownCode: code, network: 'testnet' });
  assert.equal(answer.body.ownCode, code);
  return wallet;
}

const activationOf = (network, wallet) =>
  JSON.parse(fs.readFileSync(network.stateFile, 'utf8')).networks.testnet.referrals.activations[wallet.toLowerCase()];

async function saveEndpoint(page, typed) {
  await openTab(page, 'settings');
  if (await page.$eval('#preferences', (s) => s.classList.contains('hidden'))) await page.click('button[aria-controls="preferences"]');
  await clearToasts(page);
  await page.fill('#apiBaseInput', typed);
  await page.click('#preferences button:has-text("Save API Endpoint")');
}

describe('referrals', () => {
  let f, network, online, offline, ui;
  before(async () => {
    // The API answers; of the fallback bases one is unreachable, one answers.
    f = await pageFixture({
      network: true,
      prepare: ({ network: started }) => ({ referralFallbacks: [NOWHERE, started.url] }),
      clipboard: true,
    });
    ({ network, pages: online, ui } = f);
    // Nothing answers.
    offline = f.scope.use(await desktopPages(), (p) => p.stop());
    await ui.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(offline.url).origin });
    await intoDashboard(ui.page, online.url);
  });
  after(() => f?.stop());

  test('own code and link; self-referrals and short codes are refused before any request', async () => {
    const { page } = ui;
    const sent = recordReferralRequests(page);
    await openTab(page, 'referral');
    const { address } = await stateOf(page, 'address');
    const own = address.slice(0, 6).toUpperCase();
    assert.equal(await text(page, '#refCode'), own);
    const link = `${LANDING}?ref=${own}&wallet=${address}`;
    assert.equal(await page.inputValue('#refLink'), link);
    await clearToasts(page);
    await page.click('#referralLinkCard button:has-text("Copy Referral Link")');
    await waitForToast(page, 'Referral link copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);

    for (const [typed, code] of [[own.toLowerCase(), own], [`${LANDING}?ref=SOMEONE1&wallet=${address.toUpperCase().replace('0X', '0x')}`, 'SOMEONE1']]) {
      await typeAndActivate(page, typed);
      await waitForToast(page, 'You cannot activate your own referral code');
      assert.deepEqual(await preview(page), { shown: true, danger: true, code, wallet: 'This is your own referral link/code' }, typed);
    }
    await typeAndActivate(page, 'ab!c');
    await waitForToast(page, 'Referral code is invalid');
    await typeAndActivate(page, '  ');
    await waitForToast(page, 'Enter a valid referral code');
    assert.deepEqual(await preview(page), { shown: false, danger: false, code: '-', wallet: 'No wallet detected' });
    assert.deepEqual(sent.filter((r) => r.method === 'POST'), [], 'no activation was sent');
    assert.deepEqual(await activity(page), ['No referral activity synced yet.']);
    assert.equal(await text(page, '#refMeta'), 'Activate a referral code to unlock referral rewards.');
  });

  test('a code activated online is credited once; the referral list and reward are synced over the fallback bases', async () => {
    const { page } = ui;
    const sent = recordReferralRequests(page);
    const { address } = await stateOf(page, 'address');
    const own = address.slice(0, 6).toUpperCase();
    const friend = await codeOwner(network, 'FRIEND1');
    const before = await stateOf(page, 'balance', 'earned');

    await page.fill(INPUT, 'friend1');
    assert.deepEqual(await preview(page), { shown: true, danger: false, code: 'FRIEND1', wallet: 'No wallet detected' });
    await typeAndActivate(page, 'friend1');
    await waitForToast(page, 'Referral activated successfully');
    assert.deepEqual(sent.map((r) => [r.method, r.origin, r.body]), [['POST', network.url, { wallet: address, code: 'friend1', ownCode: own, network: 'testnet' }]]);
    assert.equal(activationOf(network, address).referrer, friend);
    assert.equal(await text(page, '#refMeta'), 'Referral active with code FRIEND1');
    assert.deepEqual(await activity(page), ['Activated referral code: FRIEND1']);
    assert.deepEqual(await page.$eval(BOX, (box) => ({
      input: box.querySelector('.refActivateInput').value,
      inputOff: box.querySelector('.refActivateInput').disabled,
      buttonOff: box.querySelector('.refActivateBtn').disabled,
      badge: !box.querySelector('.refActivatedBadge').classList.contains('hidden'),
      preview: !box.querySelector('.refPreview').classList.contains('hidden'),
    })), { input: 'FRIEND1', inputOff: true, buttonOff: true, badge: true, preview: false });
    const after = await stateOf(page, 'balance', 'earned');
    close(after.balance, before.balance + 0.1, 'balance');
    close(after.earned, before.earned + 0.1, 'earned');
    assert.deepEqual((await ledger(page)).filter((e) => e.type === 'referral'), [{ type: 'referral', source: 'referral:FRIEND1', amount: 0.1 }]);

    await clearToasts(page);
    await page.evaluate(() => window.activateReferral(document.querySelector('#referralActivationCard .refActivateBtn')));
    await waitForToast(page, 'Referral already activated');

    // Someone uses this wallet's code. The API endpoint now saved cannot be
    // reached, so the status comes from the fallback base that answers.
    const follower = someAddress();
    assert.equal((await network.post('/api/referral', { wallet: follower, code: own, ownCode: '', network: 'testnet' })).status, 200);
    await saveEndpoint(page, `${NOWHERE}/`);
    await waitForToast(page, 'API endpoint saved');
    sent.length = 0;
    await page.evaluate(() => window.syncReferralFromBackend());
    assert.deepEqual(sent.map((r) => [r.method, r.origin]), [['GET', NOWHERE], ['GET', network.url]]);
    await openTab(page, 'referral');
    const lines = await activity(page);
    assert.equal(lines.length, 2);
    assert.equal(lines[0], 'Activated referral code: FRIEND1');
    assert.match(lines[1], new RegExp(`^Used by ${follower} with ${own} on (?!pending).+$`));
    const synced = await stateOf(page, 'balance', 'earned');
    close(synced.earned, before.earned + 0.3, 'the referrer reward is added, the referee reward not again');
    close(synced.balance, before.balance + 0.3, 'balance');
    assert.deepEqual((await ledger(page)).filter((e) => e.type === 'referral').map((e) => e.source), ['referral:FRIEND1', 'backend_referral']);

    // Once more: nothing new on the server, nothing credited.
    await page.evaluate(() => window.syncReferralFromBackend());
    close((await stateOf(page, 'earned')).earned, before.earned + 0.3, 'earned after a second sync');

    await openTab(page, 'settings');
    await page.click('#preferences button:has-text("Reset to Default")');
    await waitForToast(page, 'API endpoint reset');
    assert.equal(await page.inputValue('#apiBaseInput'), network.url);

    fs.mkdirSync(screenshotDir, { recursive: true });
    await openTab(page, 'referral');
    await clearToasts(page);
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await openTab(page, 'referral');
      await page.screenshot({ path: path.join(screenshotDir, `referral-tab-${width}x${height}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  test('offline: a bare code is refused, the full link activates locally and is sent once a saved endpoint answers', async () => {
    const context = await ui.browser.newContext({ viewport: { width: 1200, height: 800 }, hasTouch: true });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await intoDashboard(page, offline.url);
      await openTab(page, 'referral');
      const { address } = await stateOf(page, 'address');
      const owner = await codeOwner(network, 'OFFLINE9');

      await typeAndActivate(page, 'OFFLINE9');
      await waitForToast(page, UNREACHABLE);
      await typeAndActivate(page, `${LANDING}?ref=OFFLINE9&wallet=${address}`);
      await waitForToast(page, 'You cannot activate your own referral code');

      const fullLink = `${LANDING}?ref=offline9&wallet=${owner}`;
      await page.fill(INPUT, fullLink);
      assert.deepEqual(await preview(page), { shown: true, danger: false, code: 'OFFLINE9', wallet: owner });
      await typeAndActivate(page, fullLink);
      await waitForToast(page, 'Referral activated locally. Backend sync will happen automatically.');
      assert.deepEqual(await activity(page), ['Activated referral code: OFFLINE9', 'Pending backend sync: OFFLINE9']);
      assert.equal(await text(page, '#refMeta'), 'Referral active locally with code OFFLINE9. Waiting to sync with backend.');
      // Granted without the server: pending, apart from the balance.
      assert.deepEqual(await stateOf(page, 'balance', 'earned', 'claimable', 'pendingCredit'), { balance: 1, earned: 0, claimable: 0, pendingCredit: 0.1 });
      assert.deepEqual((await ledger(page)).filter((e) => e.type !== 'opening'), [{ type: 'referral', source: 'OFFLINE9:local', amount: 0.1 }]);
      assert.equal(activationOf(network, address), undefined, 'the server knows nothing yet');

      // A sync while nothing answers keeps the local activation.
      await page.evaluate(() => window.syncReferralFromBackend().catch(() => {}));
      assert.deepEqual(await activity(page), ['Activated referral code: OFFLINE9', 'Pending backend sync: OFFLINE9']);

      // An endpoint that answers: the pending activation goes out with the
      // next sync, and the server's referral total is no second reward.
      await saveEndpoint(page, `  ${network.url}//  `);
      await waitForToast(page, 'API endpoint saved');
      await waitForLogMessage(page, `API endpoint set to ${network.url}`);
      assert.equal(await page.evaluate(() => window.API), network.url);
      await page.evaluate(() => window.syncBackendAuthorityState());
      assert.equal(activationOf(network, address).code, 'OFFLINE9');
      assert.equal(activationOf(network, address).referrer, owner);
      await openTab(page, 'referral');
      assert.deepEqual(await activity(page), ['Activated referral code: OFFLINE9']);
      assert.equal(await text(page, '#refMeta'), 'Referral active with code OFFLINE9');
      // The server's total pays the reward once, and that confirms the pending credit.
      assert.deepEqual(await stateOf(page, 'balance', 'earned', 'claimable', 'pendingCredit'), { balance: 1.1, earned: 0.1, claimable: 0, pendingCredit: 0 });

      // An activation the server refuses (nobody owns the code) is dropped
      // rather than stopping every later sync.
      await page.evaluate((pending) => pageStore.setItem('referral_pending_sync', JSON.stringify(pending)),
        { wallet: someAddress(), code: 'NOBODY1', raw: 'NOBODY1', ownCode: '', network: 'testnet', referrerWallet: someAddress(), createdAt: 1 });
      await page.evaluate(() => window.syncReferralFromBackend());
      assert.equal(await page.evaluate(() => pageStore.getItem('referral_pending_sync')), null);
      assert.deepEqual(await activity(page), ['Activated referral code: OFFLINE9']);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('a wallet with thousands of referrals', () => {
  let f, network, ui, page;
  const MEMBERS = 2500;

  before(async () => {
    // Each write of the referral directory, counted.
    const countDirectoryWrites = () => {
      window.__directoryWrites = 0;
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'referral_directory_local') window.__directoryWrites += 1;
        return setItem.call(this, key, value);
      };
    };
    f = await pageFixture({ network: true, initScripts: [countDirectoryWrites], open: 'dashboard' });
    ({ network, ui, page } = f);
  });
  after(() => f?.stop());

  test('a sync is linear and bounded: the directory written a few times, not per member; the list kept to its first 2000', async () => {
    const { address } = await stateOf(page, 'address');
    const own = (await network.get('/api/referral', { wallet: address, network: 'testnet' })).body;
    // The network's record of many wallets that used this wallet's code, written while it is down.
    const port = new URL(network.url).port;
    const { stateFile } = network;
    await network.stop();
    const saved = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
    const refs = saved.networks.testnet.referrals;
    for (let i = 0; i < MEMBERS; i++) refs.activations[someAddress()] = { code: own.ownCode, referrer: own.wallet, activatedAt: 1000 + i };
    fs.writeFileSync(stateFile, JSON.stringify(saved));
    network = f.scope.use(await startNetwork({ stateFile, args: ['--port', port] }), (n) => n.stop());

    await page.evaluate(() => { window.__directoryWrites = 0; });
    await page.evaluate(() => window.syncReferralFromBackend());
    const after = await page.evaluate(() => ({
      writes: window.__directoryWrites,
      directory: Object.keys(JSON.parse(pageStore.getItem('referral_directory_local'))).length,
      members: JSON.parse(pageStore.getItem('referral_members_local')).length,
    }));
    // A handful of writes (the own code is recorded on its own), never one per member.
    assert.ok(after.writes <= 8, `the directory was written ${after.writes} times in one sync`);
    assert.equal(after.members, 2000);
    assert.ok(after.directory <= 2001, `${after.directory} codes in the directory`);
    close((await stateOf(page, 'balance')).balance, 1 + 0.2 * MEMBERS, 'the referral reward counts every member');
    assert.deepEqual(ui.errors, []);
  });
});
