// The wallet's money under random sequences of everything that moves it:
// each figure is explained by the ledger, and matches a model kept here by
// the money rules (the network's balance plus local movements on top), per
// wallet and network, across reloads, locks, switches and outages.
import './local_storage.mjs';

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';

import { seededRandom } from '../../support/seeded_random.mjs';

const {
  accrueNodeReward, bindMoney, claimAll, closeBook, dropPending, faucetConfirmed, moneyFigures, networkBalance,
  networkReward, openBook, pendingCredit, stakeFromFree, transferConfirmed,
} = await import('../../../ui/core/money.js');

const realNow = Date.now;
afterEach(() => {
  Date.now = realNow;
  localStorage.clear();
});


const FIGURES = ['free', 'staked', 'claimable', 'earned', 'pending'];
const FIELD = { free: 'balance', staked: 'staked', claimable: 'claimable', earned: 'earned', pending: 'pendingCredit' };
const near = (a, b) => Math.abs(a - b) < 1e-6;

// The page's state as a load builds it from the store, before unlock.
const loadedState = () => ({
  address: '', network: localStorage.getItem('network') ?? 'testnet',
  balance: Number(localStorage.getItem('balance') ?? 1), staked: 0, claimable: 0, earned: 0, pendingCredit: 0,
});

// What the ledger says each figure of a book is: the sum of its entries' effects.
function ledgerSums(address, network) {
  const sums = Object.fromEntries(FIGURES.map((f) => [f, 0]));
  for (const entry of JSON.parse(localStorage.getItem(`ledger::${address}`) ?? '[]')) {
    assert.equal(typeof entry.id, 'string');
    assert.equal(typeof entry.type, 'string');
    if (entry.meta?.network !== network) continue;
    for (const [figure, by] of Object.entries(entry.meta.effect)) sums[figure] += by;
  }
  return sums;
}

function runSequence(seed, steps) {
  const rnd = seededRandom(seed);
  let clock = Date.UTC(2026, 11, 1);
  Date.now = () => clock;
  const wallets = ['0xaaaa000000000000000000000000000000000001', '0xbbbb000000000000000000000000000000000002'];
  // The network: balances and reward totals per network and wallet.
  const network = {};
  // The model of each book, by the rules.
  const model = {};
  const netOf = (k) => (network[k] ??= { balance: 0, task: 0, referral: 0, credited: { task: 0, referral: 0 } });
  // The first book opened carries the stored default of 1 VELT free.
  let first = true;
  const modelOf = (k) => {
    if (!model[k]) {
      model[k] = { free: 0, staked: 0, claimable: 0, earned: 0, pending: 0, synced: 0, pendingBy: { faucet: 0, task: 0, referral: 0 } };
      if (first) model[k] = { ...model[k], free: 1 };
      first = false;
    }
    return model[k];
  };
  let state = loadedState();
  bindMoney(state, { ledgerFailure: (err) => { throw err; } });
  let online = true;
  let unlocked = false;
  const history = [];

  const open = () => `${state.network}|${state.address}`;
  const unlock = (address) => {
    state.address = address;
    openBook();
    modelOf(open());
    unlocked = true;
  };
  const sync = () => {
    const k = open();
    const m = modelOf(k);
    const n = netOf(k);
    networkBalance(n.balance);
    if (m.synced === null) m.synced = n.balance;
    m.free += n.balance - m.synced;
    m.synced = n.balance;
    dropModelPending(m, 'faucet');
  };
  const dropModelPending = (m, kind) => {
    m.pending -= m.pendingBy[kind];
    m.pendingBy[kind] = 0;
  };
  unlock(wallets[0]);

  const actions = {
    faucet() {
      const k = open();
      const m = modelOf(k);
      if (!online) {
        pendingCredit('faucet', 'local_testnet', 1);
        m.pending += 1;
        m.pendingBy.faucet += 1;
        return;
      }
      const n = netOf(k);
      n.balance += 25;
      faucetConfirmed(n.balance, 25);
      m.free += m.synced === null ? 25 : n.balance - m.synced;
      m.synced = n.balance;
      dropModelPending(m, 'faucet');
    },
    transfer() {
      if (!online) return;
      sync();
      const k = open();
      const n = netOf(k);
      const amount = rnd.amount(n.balance);
      if (!(amount > 0)) return;
      n.balance -= amount;
      transferConfirmed({ recipient: '0xrecipient', amount, txId: 'tx', balance: n.balance });
      const m = modelOf(k);
      m.free -= amount;
      m.synced = n.balance;
    },
    incoming() { netOf(open()).balance += rnd.amount(10); },
    sync() { if (online) sync(); },
    stake() {
      const m = modelOf(open());
      const amount = rnd.amount(m.free);
      if (!(amount > 0) || amount > m.free) return;
      assert.equal(stakeFromFree(amount, rnd.pick(['quick_stake', 'storage', 'genesis'])), true);
      m.free -= amount;
      m.staked += amount;
    },
    claim() {
      const m = modelOf(open());
      const claimed = claimAll();
      assert.ok(near(claimed, m.claimable), `claimed ${claimed}, claimable ${m.claimable}`);
      m.free += claimed;
      m.claimable = 0;
    },
    backendReward() {
      if (!online) return;
      const k = open();
      const type = rnd.pick(['task', 'referral']);
      const n = netOf(k);
      n[type] += rnd.amount(0.5);
      const delta = Math.round((n[type] - n.credited[type]) * 1e6) / 1e6;
      if (!(delta > 0)) return;
      networkReward(type, `backend_${type}`, delta);
      n.credited[type] = n[type];
      const m = modelOf(k);
      m.free += delta;
      m.earned += delta;
      const confirmed = Math.min(m.pendingBy[type], delta);
      m.pendingBy[type] -= confirmed;
      m.pending -= confirmed;
    },
    localReward() {
      const amount = rnd.pick([0.1, 0.15, 0.2]);
      const type = rnd.pick(['task', 'referral']);
      pendingCredit(type, 'local', amount);
      const m = modelOf(open());
      m.pending += amount;
      m.pendingBy[type] += amount;
    },
    rewardSync() {
      if (!online) return;
      const type = rnd.pick(['task', 'referral']);
      dropPending(type);
      dropModelPending(modelOf(open()), type);
    },
    tick() {
      const seconds = rnd.pick([1, 5, 60, 1800]);
      clock += seconds * 1000;
      const amount = (0.0014 * seconds) / 3600;
      accrueNodeReward(state, amount);
      const m = modelOf(open());
      m.claimable += amount;
      m.earned += amount;
    },
    reload() {
      clock += 2000;
      state = loadedState();
      bindMoney(state, { ledgerFailure: (err) => { throw err; } });
      unlock(rnd.pick(wallets));
    },
    lock() {
      closeBook();
      state.address = '';
      unlocked = false;
      unlock(rnd.pick(wallets));
    },
    switchNetwork() {
      state.network = state.network === 'testnet' ? 'mainnet' : 'testnet';
      localStorage.setItem('network', state.network);
      openBook();
      modelOf(open());
    },
    outage() { online = !online; },
  };
  const names = Object.keys(actions);

  for (let step = 0; step < steps; step += 1) {
    const name = rnd.pick(names);
    history.push(name);
    actions[name]();
    assert.ok(unlocked);
    const k = open();
    const m = modelOf(k);
    const figures = moneyFigures();
    const sums = ledgerSums(state.address, state.network);
    const accrued = figures.accrual?.amount ?? 0;
    for (const figure of FIGURES) {
      const why = `seed ${seed}, step ${step} (${history.slice(-6).join(', ')}), ${k}, ${figure}`;
      assert.ok(near(figures[figure], m[figure]), `${why}: the book holds ${figures[figure]}, the rules give ${m[figure]}`);
      assert.ok(near(state[FIELD[figure]], m[figure]), `${why}: the page shows ${state[FIELD[figure]]}, the rules give ${m[figure]}`);
      const open = figure === 'claimable' || figure === 'earned' ? accrued : 0;
      assert.ok(near(sums[figure] + open, figures[figure]), `${why}: the ledger explains ${sums[figure] + open} of ${figures[figure]}`);
    }
    assert.ok(near(Number(localStorage.getItem('balance')), m.free), `seed ${seed}, step ${step}: the stored balance is the open book's`);
  }
}

test('the money rules hold over random sequences of every movement, reload, lock, switch and outage', () => {
  const seeds = process.env.MONEY_SEED ? [Number(process.env.MONEY_SEED)] : [1, 2, 3, (Math.random() * 2 ** 32) >>> 0];
  for (const seed of seeds) {
    localStorage.clear();
    try {
      runSequence(seed, 2500);
    } catch (err) {
      err.message = `[MONEY_SEED=${seed}] ${err.message}`;
      throw err;
    }
  }
});

test('the first book starts from the stored figures, every other at zero; the network\'s first answer is a baseline where it had confirmed the balance', () => {
  for (const [key, value] of [['balance', '17.15'], ['staked', '5.5'], ['claimable', '0.25'], ['earned', '3']]) localStorage.setItem(key, value);
  // The network had confirmed this wallet's balance: the stored balance holds it.
  localStorage.setItem('ledger_authoritative::testnet::0xaaaa', 'true');
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  openBook();
  assert.deepEqual([state.balance, state.staked, state.claimable, state.earned, state.pendingCredit], [17.15, 5.5, 0.25, 3, 0]);
  // The network held 22.65 before the stake: its first answer is the baseline, not a credit.
  networkBalance(22.65);
  assert.equal(state.balance, 17.15);
  networkBalance(23.65);
  assert.equal(state.balance, 18.15, 'from then on the network moves the balance');
  state.network = 'mainnet';
  openBook();
  assert.deepEqual([state.balance, state.staked, state.claimable, state.earned], [0, 0, 0, 0], 'mainnet shows none of it');
  state.address = '0xbbbb';
  state.network = 'testnet';
  openBook();
  assert.equal(state.balance, 0, 'another wallet shows none of it');
  const ledger = JSON.parse(localStorage.getItem('ledger::0xaaaa'));
  assert.deepEqual(ledger.map((e) => [e.type, e.amount]), [['opening', 17.15], ['network', 1]]);
});

test('a first book whose balance the network never confirmed gets the network\'s funds at its first answer', () => {
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  openBook();
  assert.equal(state.balance, 1, 'the starting balance');
  networkBalance(25);
  assert.equal(state.balance, 26);
});

test('pending credits are shown apart, are not spent, and drop when the network answers; locked, nothing moves', () => {
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  openBook();
  pendingCredit('faucet', 'local_testnet', 1);
  assert.deepEqual([state.balance, state.pendingCredit], [1, 1]);
  networkBalance(0);
  assert.deepEqual([state.balance, state.pendingCredit], [1, 0]);
  const ledger = JSON.parse(localStorage.getItem('ledger::0xaaaa'));
  assert.deepEqual(ledger.slice(-2).map((e) => [e.type, e.amount]), [['faucet', 1], ['pending_dropped', -1]]);
  // A referral granted offline is confirmed by the server's total, not dropped by the account sync.
  pendingCredit('referral', 'CODE1:local', 0.1);
  networkBalance(0);
  assert.equal(state.pendingCredit, 0.1);
  networkReward('referral', 'backend_referral', 0.25);
  assert.deepEqual([state.balance, state.earned, state.pendingCredit], [1.25, 0.25, 0]);
  const confirmed = JSON.parse(localStorage.getItem('ledger::0xaaaa')).at(-1);
  assert.deepEqual([confirmed.type, confirmed.meta.confirmed, confirmed.meta.effect], ['referral', 0.1, { free: 0.25, earned: 0.25, pending: -0.1 }]);
  closeBook();
  state.address = '';
  assert.equal(stakeFromFree(0.5, 'quick_stake'), false);
  assert.equal(claimAll(), 0);
  assert.equal(moneyFigures(), null);
});

test('node rewards accrue into one ledger entry an hour, written before a claim and before another book opens', () => {
  let clock = Date.UTC(2026, 11, 1);
  Date.now = () => clock;
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  openBook();
  const rewards = () => JSON.parse(localStorage.getItem('ledger::0xaaaa')).filter((e) => e.type === 'node_reward');
  for (let i = 0; i < 3601; i += 1) {
    clock += 1000;
    accrueNodeReward(state, 0.001);
    if (i === 3599) assert.equal(rewards().length, 0, 'nothing written within the hour');
  }
  assert.equal(rewards().length, 1, 'one entry once the accrual is an hour old');
  assert.ok(near(rewards()[0].amount, 3.601));
  accrueNodeReward(state, 0.5);
  state.network = 'mainnet';
  openBook();
  assert.equal(rewards().length, 2, 'written before the other book opened');
  state.network = 'testnet';
  openBook();
  assert.ok(near(claimAll(), 3.601 + 0.5));
  assert.ok(near(state.balance, 1 + 4.101));
});
