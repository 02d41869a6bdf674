// The wallet's money through the real page, bridge and host against the
// local test network: a seeded random journey of faucet requests, stakes,
// claims, rewards, transfers, syncs, reloads, locks, network switches and
// outages. After every step each figure shown is its book's and explained by
// the ledger, the other network's book is untouched, and after every sync
// the part of the balance the network holds is what the network says.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { someAddress } from '../peers/network/network_process.mjs';
import { intoDashboard, settled } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { seededRandom } from '../support/seeded_random.mjs';
import { sendConfirmed } from '../support/transfer_review.mjs';

const STEPS = Number(process.env.MONEY_JOURNEY_STEPS ?? 300);
const UNREACHABLE = 'http://127.0.0.1:9';


// Runs in the page: the figures shown, the open book, what the ledger's
// entries add up to for each network, and the balance's local part.
function moneyView() {
  const s = window.state;
  const books = {};
  for (const network of ['testnet', 'mainnet']) books[network] = JSON.parse(pageStore.getItem(`money::${network}::${s.address}`) ?? 'null');
  const sums = { testnet: {}, mainnet: {} };
  const local = { testnet: 0, mainnet: 0 };
  for (const entry of JSON.parse(pageStore.getItem(`ledger::${s.address}`) ?? '[]')) {
    const network = entry.meta?.network;
    if (!sums[network]) continue;
    for (const [figure, by] of Object.entries(entry.meta.effect)) sums[network][figure] = (sums[network][figure] ?? 0) + by;
    // What the network holds moves by these; everything else is local, on top.
    const held = entry.type === 'network' || entry.type === 'transfer' || (entry.type === 'faucet' && entry.source === 'network_faucet');
    if (!held) local[network] += entry.meta.effect.free ?? 0;
  }
  return {
    network: s.network,
    shown: { free: s.balance, staked: s.staked, claimable: s.claimable, earned: s.earned, pending: s.pendingCredit },
    stored: Number(pageStore.getItem('balance')),
    books, sums, local,
  };
}

describe('the money of one wallet on a random journey through the real page', () => {
  let f, net, page, address;
  const seed = process.env.MONEY_SEED ? Number(process.env.MONEY_SEED) : (Math.random() * 2 ** 32) >>> 0;

  before(async () => {
    f = await pageFixture({ network: true, open: 'dashboard' });
    ({ network: net, page } = f);
    address = await page.evaluate(() => window.state.address);
  });
  after(() => f?.stop());

  test(`${STEPS} random steps keep every figure explained and true (seed printed on failure)`, async () => {
    const rnd = seededRandom(seed);
    const held = async (network) => (await net.get('/api/ledger', { action: 'account', address, network })).body.account.balance;
    let online = true;
    const lastSeen = {}; // the figures of each book when it was last open
    const history = [];
    let syncsChecked = 0;
    const dropToasts = () => page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
    const anyToast = () => page.waitForFunction(() => document.querySelector('.toast'), null, { timeout: 40000 });

    const steps = {
      async faucet() {
        if (await page.$eval('#requestFaucetBtn', (b) => b.disabled)) return;
        await dropToasts();
        await page.evaluate(() => window.requestTestnetFaucet().catch(() => {}));
      },
      async stake() {
        const free = await page.evaluate(() => window.state.balance);
        const amount = Math.max(0.1, rnd.amount(free));
        await page.evaluate((a) => {
          document.getElementById('stakeAmount').value = String(a);
          return window.stake();
        }, amount);
      },
      async claim() { await page.evaluate(() => window.claimRewards()); },
      async reward() {
        const type = rnd.pick(['task', 'referral']);
        await page.evaluate(([t, x]) => window.applyBackendRewardDelta(t, window.getCreditedBackendReward(t) + x, `backend_${t}`), [type, rnd.amount(0.5)]);
      },
      async transfer() {
        if (!online) return;
        const network = await page.evaluate(() => window.state.network);
        const amount = rnd.amount(Math.min(5, await held(network)));
        if (!(amount > 0)) return;
        await page.evaluate(() => window.showTab('wallet'));
        await page.fill('#sendAddress', someAddress());
        await page.fill('#sendAmount', String(amount));
        await dropToasts();
        await sendConfirmed(page);
        await anyToast();
      },
      async sync() { await page.evaluate(() => window.syncLedgerAccount().catch(() => {})); },
      async reload() { await intoDashboard(page, f.url); },
      async lock() {
        await page.evaluate(() => { window.logout(); });
        await page.waitForFunction(() => !window.state?.address, null, { timeout: 15000 }).catch(() => {});
        await intoDashboard(page, f.url);
      },
      async switchNetwork() { await page.evaluate(() => window.switchNetwork()); },
      async outage() {
        online = !online;
        await page.evaluate((base) => {
          for (const network of ['testnet', 'mainnet']) {
            if (base) pageStore.setItem(`api_base::${network}`, base);
            else pageStore.removeItem(`api_base::${network}`);
          }
        }, online ? null : UNREACHABLE);
      },
    };
    const weights = { faucet: 2, stake: 3, claim: 1, reward: 3, transfer: 2, sync: 3, reload: 1, lock: 1, switchNetwork: 2, outage: 1 };
    const names = Object.entries(weights).flatMap(([name, w]) => Array(w).fill(name));

    for (let step = 0; step < STEPS; step += 1) {
      const name = rnd.pick(names);
      history.push(name);
      const why = `[MONEY_SEED=${seed}] step ${step} (${history.slice(-6).join(', ')})`;
      await steps[name]();
      await settled(page);
      const view = await page.evaluate(moneyView);
      const book = view.books[view.network];
      assert.ok(book, `${why}: the open book exists`);
      const near = (a, b) => Math.abs(a - b) < 1e-6;
      for (const figure of ['free', 'staked', 'claimable', 'earned', 'pending']) {
        assert.ok(near(view.shown[figure], book[figure]), `${why}: ${figure} shown ${view.shown[figure]}, its book holds ${book[figure]}`);
        const accrued = figure === 'claimable' || figure === 'earned' ? (book.accrual?.amount ?? 0) : 0;
        const explained = (view.sums[view.network][figure] ?? 0) + accrued;
        assert.ok(near(explained, book[figure]), `${why}: the ledger explains ${explained} of ${figure} ${book[figure]}`);
      }
      assert.ok(near(view.stored, book.free), `${why}: the stored balance is the open book's`);
      const other = view.network === 'testnet' ? 'mainnet' : 'testnet';
      if (lastSeen[other]) {
        for (const figure of ['free', 'staked', 'pending']) {
          assert.ok(near(view.books[other][figure], lastSeen[other][figure]), `${why}: ${other}'s ${figure} moved while ${view.network} was open`);
        }
      }
      lastSeen[view.network] = book;
      if (name === 'sync' && online) {
        const networkHolds = await held(view.network);
        assert.ok(near(book.free - view.local[view.network], networkHolds), `${why}: the balance's network part ${book.free - view.local[view.network]}, the network holds ${networkHolds}`);
        syncsChecked += 1;
      }
    }
    // The journey did move money every way, and was checked against the network.
    const types = new Set(await page.evaluate(() => window.RewardLedger.get(window.state.address).map((e) => e.type)));
    for (const type of ['faucet', 'stake', 'transfer', 'task', 'referral']) assert.ok(types.has(type), `[MONEY_SEED=${seed}] no ${type} in the journey`);
    assert.ok(syncsChecked >= 10, `[MONEY_SEED=${seed}] only ${syncsChecked} syncs checked`);
  });
});
