// The money rules under a seeded random sequence of everything that moves
// money, run on one or more pages against wherever those pages keep their
// books, and checked after every step against a model kept here: each
// figure is the model's (the network's balance plus local movements on top,
// per wallet and network), is explained by the ledger, and is what every
// page on that book shows.
//
// A page is driven through a handle:
//   op(name, ...args)   a money operation of the page (its moneyBooks), answered
//   accrue(amount)      the node engine's reward for one tick, on the page's state
//   open(address, network)  that wallet unlocked on that network (its book opened)
//   lock()              the book closed and the wallet locked
//   reload()            the page loaded anew, nothing unlocked
//   view(address, network)  { book, ledger (or its sums per figure on that
//                       network, and its malformed entries), shown, storedBalance },
//                       once the page shows what its book holds
// `clock` (optional) moves the pages' time: { now(), advance(ms) }.
import assert from 'node:assert/strict';

import { seededRandom } from './seeded_random.mjs';

export const FIGURES = ['free', 'staked', 'claimable', 'earned', 'pending'];
const near = (a, b) => Math.abs(a - b) < 1e-6;

// What the ledger says each figure of a book is: the sum of its entries' effects.
export function ledgerSums(ledger, network) {
  const sums = Object.fromEntries(FIGURES.map((f) => [f, 0]));
  for (const entry of ledger) {
    assert.equal(typeof entry.id, 'string');
    assert.equal(typeof entry.type, 'string');
    if (entry.meta?.network !== network) continue;
    for (const [figure, by] of Object.entries(entry.meta.effect)) sums[figure] += by;
  }
  return sums;
}

export async function runMoneySequence({ seed, steps, pages, clock = null, wallets }) {
  const rnd = seededRandom(seed);
  const now = () => (clock ? clock.now() : Date.now());
  const advance = async (ms) => {
    if (clock) clock.advance(ms);
    else await new Promise((resolve) => setTimeout(resolve, Math.max(2, ms)));
  };
  const network = {}; // per book: the network's balance and reward totals
  const model = {}; // per book: the figures by the rules
  const netOf = (k) => (network[k] ??= { balance: 0, task: 0, referral: 0, credited: { task: 0, referral: 0 } });
  // The first book ever opened carries the stored default of 1 VELT free.
  let first = true;
  const modelOf = (k) => {
    if (!model[k]) {
      model[k] = { free: first ? 1 : 0, staked: 0, claimable: 0, earned: 0, pending: 0, synced: 0, carry: 0, pendingBy: { faucet: 0, task: 0, referral: 0 } };
      first = false;
    }
    return model[k];
  };
  const opened = pages.map(() => null); // each page's open book: { address, network }
  const keyOf = (where) => `${where.network}|${where.address}`;
  const history = [];
  let online = true;

  const open = async (p, address, net) => {
    await pages[p].open(address, net);
    opened[p] = { address, network: net };
    modelOf(keyOf(opened[p]));
  };
  const dropModelPending = (m, kind) => {
    m.pending -= m.pendingBy[kind];
    m.pendingBy[kind] = 0;
  };
  const sync = async (p) => {
    const where = opened[p];
    const k = keyOf(where);
    const m = modelOf(k);
    const n = netOf(k);
    await pages[p].op('networkBalance', n.balance, now(), where);
    if (m.synced === null) m.synced = n.balance;
    m.free += n.balance - m.synced;
    m.synced = n.balance;
    dropModelPending(m, 'faucet');
  };
  const transfer = async (p) => {
    await sync(p);
    const where = opened[p];
    const k = keyOf(where);
    const n = netOf(k);
    // The page sends no more than the free balance holds.
    const amount = rnd.amount(Math.min(n.balance, modelOf(k).free));
    if (!(amount > 0)) return;
    n.balance -= amount;
    await pages[p].op('transferConfirmed', { recipient: '0xrecipient', amount, txId: 'tx', balance: n.balance }, where);
    const m = modelOf(k);
    m.free -= amount;
    m.synced = n.balance;
  };

  // The local movements two pages may make at once: each answers what it
  // did to the model once its answer is known.
  const local = {
    async stake(p) {
      const where = opened[p];
      const m = modelOf(keyOf(where));
      // Now and then more than the free balance: refused, nothing moves.
      const amount = Math.max(0.01, rnd.amount(m.free * 1.3));
      const staked = await pages[p].op('stakeFromFree', amount, rnd.pick(['quick_stake', 'storage', 'genesis']), where);
      return (after) => {
        if (staked) {
          after.free -= amount;
          after.staked += amount;
        }
        return { staked, amount };
      };
    },
    async claim(p) {
      const claimed = await pages[p].op('claimAll', opened[p]);
      return (after) => {
        after.free += claimed;
        after.claimable -= claimed;
        return { claimed };
      };
    },
    async tick(p) {
      const seconds = rnd.pick([1, 5, 60, 1800]);
      const amount = (0.0014 * seconds) / 3600;
      if (clock) clock.advance(seconds * 1000);
      await pages[p].accrue(amount);
      return (after) => {
        // Counted in nine decimals, what rounding leaves carried into the next tick.
        const owed = amount + after.carry;
        const by = Math.round(owed * 1e9) / 1e9;
        after.carry = owed - by;
        after.claimable += by;
        after.earned += by;
      };
    },
    async localReward(p) {
      const amount = rnd.pick([0.1, 0.15, 0.2]);
      const type = rnd.pick(['task', 'referral']);
      await pages[p].op('pendingCredit', type, 'local', amount, opened[p]);
      return (after) => {
        after.pending += amount;
        after.pendingBy[type] += amount;
      };
    },
  };

  const actions = {
    async faucet(p) {
      const where = opened[p];
      const k = keyOf(where);
      const m = modelOf(k);
      if (!online) {
        await pages[p].op('pendingCredit', 'faucet', 'local_testnet', 1, where);
        m.pending += 1;
        m.pendingBy.faucet += 1;
        return;
      }
      const n = netOf(k);
      n.balance += 25;
      await pages[p].op('faucetConfirmed', n.balance, 25, where);
      m.free += m.synced === null ? 25 : n.balance - m.synced;
      m.synced = n.balance;
      dropModelPending(m, 'faucet');
    },
    async transfer(p) { if (online) await transfer(p); },
    async incoming(p) { netOf(keyOf(opened[p])).balance += rnd.amount(10); },
    async sync(p) { if (online) await sync(p); },
    // An account read asked before a transfer the network then confirmed
    // answers after it (on this page or another): it changes nothing.
    async staleAnswer(p) {
      if (!online) return;
      const where = opened[p];
      const k = keyOf(where);
      const asked = now();
      const answered = netOf(k).balance;
      await advance(1);
      const other = pages.findIndex((_, i) => i !== p && opened[i] && keyOf(opened[i]) === k);
      await transfer(other >= 0 ? other : p);
      await pages[p].op('networkBalance', answered, asked, where);
    },
    async stake(p) {
      const m = modelOf(keyOf(opened[p]));
      const free = m.free;
      const { staked, amount } = (await local.stake(p))(m);
      assert.equal(staked, amount <= free + 1e-9, `a stake of ${amount} with ${free} free`);
    },
    async claim(p) {
      const m = modelOf(keyOf(opened[p]));
      const claimable = m.claimable;
      const { claimed } = (await local.claim(p))(m);
      assert.ok(near(claimed, claimable), `claimed ${claimed}, claimable ${claimable}`);
    },
    async backendReward(p) {
      if (!online) return;
      const where = opened[p];
      const k = keyOf(where);
      const type = rnd.pick(['task', 'referral']);
      const n = netOf(k);
      n[type] += rnd.amount(0.5);
      const delta = Math.round((n[type] - n.credited[type]) * 1e6) / 1e6;
      if (!(delta > 0)) return;
      await pages[p].op('networkReward', type, `backend_${type}`, delta, where);
      n.credited[type] = n[type];
      const m = modelOf(k);
      m.free += delta;
      m.earned += delta;
      const confirmed = Math.min(m.pendingBy[type], delta);
      m.pendingBy[type] -= confirmed;
      m.pending -= confirmed;
    },
    async localReward(p) { (await local.localReward(p))(modelOf(keyOf(opened[p]))); },
    async rewardSync(p) {
      if (!online) return;
      const type = rnd.pick(['task', 'referral']);
      await pages[p].op('dropPending', type, 'network_answered', opened[p]);
      dropModelPending(modelOf(keyOf(opened[p])), type);
    },
    async tick(p) { (await local.tick(p))(modelOf(keyOf(opened[p]))); },
    async reload(p) {
      if (clock) clock.advance(2000);
      await pages[p].reload();
      await open(p, rnd.pick(wallets), opened[p].network);
    },
    async lock(p) {
      await pages[p].lock();
      await open(p, rnd.pick(wallets), opened[p].network);
    },
    async switchNetwork(p) {
      await open(p, opened[p].address, opened[p].network === 'testnet' ? 'mainnet' : 'testnet');
    },
    async outage() { online = !online; },
    // Two pages move money at once: whatever order the host keeps them in,
    // the book, the ledger and both pages agree, and no stake overdraws.
    async together() {
      if (pages.length < 2) return;
      const names = [rnd.pick(Object.keys(local)), rnd.pick(Object.keys(local))];
      const before = opened.map((where) => ({ ...modelOf(keyOf(where)) }));
      const outcomes = await Promise.all(names.map((name, p) => local[name](p)));
      const told = outcomes.map((apply, p) => apply(modelOf(keyOf(opened[p]))) ?? {});
      const oneBook = keyOf(opened[0]) === keyOf(opened[1]);
      for (const [p, outcome] of told.entries()) {
        if (names[p] !== 'stake' || outcome.staked) continue;
        // Refused only when the free balance could not hold it, whichever came first.
        const other = told[1 - p];
        const othersMove = !oneBook ? 0 : other.staked ? -other.amount : other.claimed ?? 0;
        assert.ok(outcome.amount > before[p].free + Math.min(0, othersMove) - 1e-9,
          `a stake of ${outcome.amount} was refused with ${before[p].free} free`);
      }
    },
  };
  const weights = {
    faucet: 2, transfer: 2, incoming: 1, sync: 2, staleAnswer: 2, stake: 3, claim: 2, backendReward: 2, localReward: 2,
    rewardSync: 1, tick: 3, reload: 1, lock: 1, switchNetwork: 2, outage: 1, together: pages.length > 1 ? 4 : 0,
  };
  const names = Object.entries(weights).flatMap(([name, w]) => Array(w).fill(name));

  for (let p = 0; p < pages.length; p += 1) await open(p, wallets[0], 'testnet');
  let moved = 0;
  for (let step = 0; step < steps; step += 1) {
    const name = rnd.pick(names);
    const p = Math.floor(rnd.next() * pages.length);
    history.push(`${name}@${p}`);
    await actions[name](p);
    // Every page shows its book, as the model has it and the ledger explains it.
    const shared = pages.length === 1 || opened.every((o) => keyOf(o) === keyOf(opened[0]));
    for (let q = 0; q < pages.length; q += 1) {
      const where = opened[q];
      const k = keyOf(where);
      const m = modelOf(k);
      const view = await pages[q].view(where.address, where.network);
      const why = `step ${step} (${history.slice(-6).join(', ')}), page ${q}, ${k}`;
      assert.ok(view.book, `${why}: the book exists`);
      const sums = view.sums ?? ledgerSums(view.ledger, where.network);
      assert.deepEqual(view.malformed ?? [], [], `${why}: entries without an id or a type`);
      const accrued = view.book.accrual?.amount ?? 0;
      for (const figure of FIGURES) {
        assert.ok(near(view.book[figure], m[figure]), `${why}, ${figure}: the book holds ${view.book[figure]}, the rules give ${m[figure]}`);
        assert.ok(near(view.shown[figure], m[figure]), `${why}, ${figure}: the page shows ${view.shown[figure]}, the rules give ${m[figure]}`);
        const open = figure === 'claimable' || figure === 'earned' ? accrued : 0;
        assert.ok(near(sums[figure] + open, view.book[figure]), `${why}, ${figure}: the ledger explains ${sums[figure] + open} of ${view.book[figure]}`);
      }
      assert.ok(m.free > -1e-9, `${why}: free ${m.free}`);
      if (shared) assert.ok(near(view.storedBalance, m.free), `${why}: the stored balance is the open book's`);
    }
    if (name === 'together' || name === 'stake') moved += 1;
  }
  return { moved, history };
}
