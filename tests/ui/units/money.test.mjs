// The wallet's money in one page keeping its books in local storage (the
// page without the host): the seeded sequence of every movement, reload,
// lock, switch, stale answer and outage, and the rules' particular cases.
// The same sequence runs on two pages against the host's books in
// tests/ui/money_books.test.mjs.
import './local_storage.mjs';

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';

import { runMoneySequence } from '../../support/money_model.mjs';

const money = await import('../../../ui/core/money.js');
const {
  accrueNodeReward, bindMoney, claimAll, closeBook, moneyFigures, networkBalance,
  networkReward, openBook, pendingCredit, stakeFromFree, transferConfirmed,
} = money;

const realNow = Date.now;
afterEach(() => {
  Date.now = realNow;
  localStorage.clear();
});

const near = (a, b) => Math.abs(a - b) < 1e-6;

// The page's state as a load builds it from the store, before unlock.
const loadedState = () => ({
  address: '', network: localStorage.getItem('network') ?? 'testnet',
  balance: Number(localStorage.getItem('balance') ?? 1), staked: 0, claimable: 0, earned: 0, pendingCredit: 0,
});

// The page as the sequence drives it: the module itself, on a clock of the test's.
function modulePage() {
  let state;
  const load = () => {
    state = loadedState();
    bindMoney(state, { ledgerFailure: (err) => { throw err; } });
  };
  load();
  return {
    op: (name, ...args) => money[name](...args),
    accrue: (amount) => accrueNodeReward(state, amount),
    async open(address, network) {
      state.address = address;
      state.network = network;
      localStorage.setItem('network', network);
      await openBook();
    },
    async lock() {
      await closeBook();
      state.address = '';
    },
    async reload() { load(); },
    async view(address, network) {
      return {
        book: JSON.parse(localStorage.getItem(`money::${network}::${address}`)),
        ledger: JSON.parse(localStorage.getItem(`ledger::${address}`) ?? '[]'),
        shown: { free: state.balance, staked: state.staked, claimable: state.claimable, earned: state.earned, pending: state.pendingCredit },
        storedBalance: Number(localStorage.getItem('balance')),
      };
    },
  };
}

test('the money rules hold over random sequences of every movement, reload, lock, switch, stale answer and outage', async () => {
  const seeds = process.env.MONEY_SEED ? [Number(process.env.MONEY_SEED)] : [1, 2, 3, (Math.random() * 2 ** 32) >>> 0];
  for (const seed of seeds) {
    localStorage.clear();
    let time = Date.UTC(2026, 11, 1);
    Date.now = () => time;
    const clock = { now: () => time, advance: (ms) => { time += ms; } };
    try {
      await runMoneySequence({
        seed, steps: 2500, pages: [modulePage()], clock,
        wallets: ['0xaaaa000000000000000000000000000000000001', '0xbbbb000000000000000000000000000000000002'],
      });
    } catch (err) {
      err.message = `[MONEY_SEED=${seed}] ${err.message}`;
      throw err;
    }
  }
});

test('the first book starts from the stored figures, every other at zero; the network\'s first answer is a baseline where it had confirmed the balance', async () => {
  for (const [key, value] of [['balance', '17.15'], ['staked', '5.5'], ['claimable', '0.25'], ['earned', '3']]) localStorage.setItem(key, value);
  // The network had confirmed this wallet's balance: the stored balance holds it.
  localStorage.setItem('ledger_authoritative::testnet::0xaaaa', 'true');
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  assert.deepEqual([state.balance, state.staked, state.claimable, state.earned, state.pendingCredit], [17.15, 5.5, 0.25, 3, 0]);
  // The network held 22.65 before the stake: its first answer is the baseline, not a credit.
  await networkBalance(22.65);
  assert.equal(state.balance, 17.15);
  await networkBalance(23.65);
  assert.equal(state.balance, 18.15, 'from then on the network moves the balance');
  state.network = 'mainnet';
  await openBook();
  assert.deepEqual([state.balance, state.staked, state.claimable, state.earned], [0, 0, 0, 0], 'mainnet shows none of it');
  state.address = '0xbbbb';
  state.network = 'testnet';
  await openBook();
  assert.equal(state.balance, 0, 'another wallet shows none of it');
  const ledger = JSON.parse(localStorage.getItem('ledger::0xaaaa'));
  assert.deepEqual(ledger.map((e) => [e.type, e.amount]), [['opening', 17.15], ['network', 1]]);
});

test('a first book whose balance the network never confirmed gets the network\'s funds at its first answer', async () => {
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  assert.equal(state.balance, 1, 'the starting balance');
  await networkBalance(25);
  assert.equal(state.balance, 26);
});

test('pending credits are shown apart, are not spent, and drop when the network answers; locked, nothing moves', async () => {
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  await pendingCredit('faucet', 'local_testnet', 1);
  assert.deepEqual([state.balance, state.pendingCredit], [1, 1]);
  await networkBalance(0);
  assert.deepEqual([state.balance, state.pendingCredit], [1, 0]);
  const ledger = JSON.parse(localStorage.getItem('ledger::0xaaaa'));
  assert.deepEqual(ledger.slice(-2).map((e) => [e.type, e.amount]), [['faucet', 1], ['pending_dropped', -1]]);
  // A referral granted offline is confirmed by the server's total, not dropped by the account sync.
  await pendingCredit('referral', 'CODE1:local', 0.1);
  await networkBalance(0);
  assert.equal(state.pendingCredit, 0.1);
  await networkReward('referral', 'backend_referral', 0.25);
  assert.deepEqual([state.balance, state.earned, state.pendingCredit], [1.25, 0.25, 0]);
  const confirmed = JSON.parse(localStorage.getItem('ledger::0xaaaa')).at(-1);
  assert.deepEqual([confirmed.type, confirmed.meta.confirmed, confirmed.meta.effect], ['referral', 0.1, { free: 0.25, earned: 0.25, pending: -0.1 }]);
  await closeBook();
  state.address = '';
  assert.equal(await stakeFromFree(0.5, 'quick_stake'), false);
  assert.equal(await claimAll(), 0);
  assert.equal(moneyFigures(), null);
});

test('node rewards accrue into one ledger entry an hour, written before a claim and before another book opens', async () => {
  let clock = Date.UTC(2026, 11, 1);
  Date.now = () => clock;
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  const rewards = () => JSON.parse(localStorage.getItem('ledger::0xaaaa')).filter((e) => e.type === 'node_reward');
  for (let i = 0; i < 3601; i += 1) {
    clock += 1000;
    await accrueNodeReward(state, 0.001);
    if (i === 3599) assert.equal(rewards().length, 0, 'nothing written within the hour');
  }
  assert.equal(rewards().length, 1, 'one entry once the accrual is an hour old');
  assert.ok(near(rewards()[0].amount, 3.601));
  await accrueNodeReward(state, 0.5);
  state.network = 'mainnet';
  await openBook();
  assert.equal(rewards().length, 2, 'written before the other book opened');
  state.network = 'testnet';
  await openBook();
  assert.ok(near(await claimAll(), 3.601 + 0.5));
  assert.ok(near(state.balance, 1 + 4.101));
});

test('an account read asked before a confirmed transfer changes nothing, and no stake takes more than is free', async () => {
  let clock = Date.UTC(2026, 11, 1);
  Date.now = () => clock;
  localStorage.setItem('balance', '10');
  localStorage.setItem('ledger_authoritative::testnet::0xaaaa', 'true');
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  await networkBalance(10, clock);
  const asked = (clock += 1000);
  // The read is on its way when the network confirms a transfer of 9.
  clock += 1000;
  await transferConfirmed({ recipient: '0xrecipient', amount: 9, txId: 'tx-1', balance: 1 });
  assert.equal(state.balance, 1);
  // Its answer comes last: the balance before the transfer undoes nothing.
  await networkBalance(10, asked);
  assert.equal(state.balance, 1);
  assert.equal(await stakeFromFree(9, 'quick_stake'), false, 'nine are not free');
  assert.equal(await stakeFromFree(1, 'quick_stake'), true);
  // A read asked after the transfer counts again.
  await networkBalance(3, (clock += 1000));
  assert.deepEqual([state.balance, state.staked], [2, 1]);
  const types = JSON.parse(localStorage.getItem('ledger::0xaaaa')).map((e) => [e.type, e.amount]);
  assert.deepEqual(types, [['opening', 10], ['transfer', -9], ['stake', 1], ['network', 2]]);
});

test('a damaged book is reported and kept as it is: nothing moves it, nothing replaces it with zeros', async () => {
  const damaged = '{"free": 12.5, "staked": ';
  localStorage.setItem('money::testnet::0xaaaa', damaged);
  localStorage.setItem('balance', '12.5');
  const reported = [];
  const state = { address: '0xaaaa', network: 'testnet', balance: 12.5, staked: 0 };
  bindMoney(state, { ledgerFailure: (err) => reported.push(err.code) });
  await openBook();
  assert.equal(await stakeFromFree(1, 'quick_stake'), false);
  await networkBalance(40);
  await accrueNodeReward(state, 0.5);
  assert.equal(localStorage.getItem('money::testnet::0xaaaa'), damaged);
  assert.equal(localStorage.getItem('ledger::0xaaaa'), null);
  assert.equal(state.balance, 12.5, 'the figures shown stay as they were');
  assert.equal(localStorage.getItem('balance'), '12.5');
  assert.deepEqual([...new Set(reported)], ['MONEY_BOOK_DAMAGED'], 'told, once for that text');
  assert.equal(reported.length, 1);
});

test('thirty days of the engine\'s five-second accrual ticks agree with the ledger to the sixth decimal', async () => {
  let clock = Date.UTC(2026, 11, 1);
  Date.now = () => clock;
  const state = { address: '0xaaaa', network: 'testnet' };
  bindMoney(state);
  await openBook();
  // 0.0014 VELT an hour, one tick every five seconds, with a claim each day.
  const TICK_S = 5;
  const perTick = (0.0014 * TICK_S) / 3600;
  let claimed = 0;
  for (let second = TICK_S; second <= 30 * 24 * 3600; second += TICK_S) {
    clock += TICK_S * 1000;
    await accrueNodeReward(state, perTick);
    if (second % (24 * 3600) === 0) claimed += await claimAll();
  }
  const ledger = JSON.parse(localStorage.getItem('ledger::0xaaaa'));
  const sum = (type, figure) => ledger.filter((e) => e.type === type).reduce((total, e) => total + (e.meta.effect[figure] ?? 0), 0);
  const figures = moneyFigures();
  assert.ok(near(sum('node_reward', 'earned') + (figures.accrual?.amount ?? 0), figures.earned), `earned ${figures.earned}`);
  assert.ok(near(sum('claim', 'free'), claimed));
  assert.ok(near(figures.earned, 30 * 24 * 0.0014), `earned ${figures.earned} of ${30 * 24 * 0.0014}`);
  assert.ok(near(figures.free, 1 + claimed));
  assert.equal(ledger.filter((e) => e.type === 'node_reward').length, 30 * 24);
});
