// The wallet's money: the one place where the free balance, the stake, the
// claimable and earned rewards and the pending credits change.
//
// The rules
// 1. Each wallet has one book per network ("money::{network}::{address}").
//    Only the open book (the unlocked wallet on the selected network) is
//    shown; mainnet and testnet never show each other's figures.
// 2. The network is authoritative for what it holds. The book remembers the
//    network balance it last saw (`seen`); when the network reports another
//    one, the free balance moves by the difference ("network"), so local
//    stakes, claims and rewards stand on top of it and are never counted
//    twice or lost by a sync.
// 3. A faucet credit or a transfer the network confirmed moves the free
//    balance by what the network says it moved ("faucet", "transfer").
// 4. A stake moves VELT from the free balance into the stake ("stake"); no
//    operation moves it back.
// 5. Node rewards accrue into the claimable and earned figures tick by tick;
//    the accrual is written to the ledger as one "node_reward" entry at most
//    an hour old, and always before a claim or before another book opens.
// 6. A claim moves all claimable VELT into the free balance ("claim").
// 7. A task or referral reward the network reports moves its new part into
//    the free balance and the earned figure ("task", "referral").
// 8. A credit the network has not given (the faucet or a reward granted
//    without the network) is pending: shown apart, never spendable. A
//    reward the network then reports confirms the pending credit of its
//    kind (the same entry moves it out of pending); what the network's word
//    does not cover is dropped ("pending_dropped"): faucet credits when the
//    network answers for the account, task and referral credits when their
//    sync has the network's totals.
// 9. Every change is one ledger entry whose `meta.effect` holds what each
//    figure moved by, with `meta.network`: the book's figures are the sum of
//    its entries' effects plus the open accrual. Opening, reloading and
//    locking change no figure.
// 10. The figures kept under the page store's global keys ("balance",
//     "staked", "claimable", "earned") are the open book's, for the readers
//     of those keys; the first book ever opened starts from them (as an
//     "opening" entry; 1 VELT free when no balance is stored), every other
//     book at zero.
import { composeKey, onStoreChange, readJson, readNumber, storage, writeJson } from './store.js';

const FIGURES = ['free', 'staked', 'claimable', 'earned', 'pending'];
// The state field each figure is shown through, and its global key.
const FIELD = { free: 'balance', staked: 'staked', claimable: 'claimable', earned: 'earned', pending: 'pendingCredit' };
const GLOBAL_KEY = { free: 'balance', staked: 'staked', claimable: 'claimable', earned: 'earned' };
const ACCRUAL_ENTRY_AFTER_MS = 60 * 60 * 1000;
const MOVED_KEY = 'money_figures_moved';

// Nine decimals: sums of many small accruals stay exact enough to compare.
const exact = (value) => Math.round(value * 1e9) / 1e9;
const finite = (value, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

let state = null;
let onLedgerFailure = (err) => console.error('The money ledger could not be written', err);
let open = null; // { key, book } of the open book

export const bookKey = (network, address) => composeKey('money', network || 'testnet', address);
const ledgerKey = (address) => composeKey('ledger', address);

// The page's state object (and where a failed ledger write is reported).
export function bindMoney(appState, { ledgerFailure } = {}) {
  state = appState;
  open = null;
  if (typeof ledgerFailure === 'function') onLedgerFailure = ledgerFailure;
}

const PENDING_KINDS = ['faucet', 'task', 'referral'];
const emptyBook = () => ({
  free: 0, staked: 0, claimable: 0, earned: 0, pending: 0, pendingBy: { faucet: 0, task: 0, referral: 0 }, seen: 0, accrual: null,
});

function readBook(key) {
  let stored;
  try {
    stored = readJson(key, null);
  } catch {
    stored = null;
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return null;
  const book = emptyBook();
  for (const figure of FIGURES) book[figure] = finite(stored[figure]);
  book.seen = stored.seen === null ? null : finite(stored.seen);
  const by = stored.pendingBy && typeof stored.pendingBy === 'object' ? stored.pendingBy : {};
  for (const kind of PENDING_KINDS) book.pendingBy[kind] = Math.max(0, finite(by[kind]));
  const accrual = stored.accrual;
  if (accrual && typeof accrual === 'object' && finite(accrual.amount) > 0) {
    book.accrual = { amount: accrual.amount, since: finite(accrual.since, Date.now()) };
  }
  return book;
}

const saveBook = () => writeJson(open.key, open.book);

function show() {
  if (!state) return;
  const book = open?.book;
  for (const figure of FIGURES) {
    const value = book ? book[figure] : 0;
    state[FIELD[figure]] = value;
    if (GLOBAL_KEY[figure] && book) storage.set(GLOBAL_KEY[figure], value);
  }
}

// Entries are appended, never rewritten: a damaged ledger fails the append
// and is left as it is.
function appendLedger(address, entry) {
  try {
    storage.append(ledgerKey(address), { id: crypto.randomUUID(), timestamp: Date.now(), ...entry });
  } catch (err) {
    onLedgerFailure(err);
  }
}

// The book of the unlocked wallet on the selected network, opened when it
// is not the one open; null while locked.
function book() {
  if (!state || !state.address) return null;
  const key = bookKey(state.network, state.address);
  if (open?.key !== key) openBook();
  return open.book;
}

// One change: the figures move by `effect`, and one ledger entry says so.
function move(type, source, amount, effect, meta = {}) {
  const current = book();
  if (!current) return false;
  const moved = {};
  for (const figure of FIGURES) {
    const by = exact(finite(effect[figure]));
    if (by === 0) continue;
    moved[figure] = by;
    current[figure] = exact(current[figure] + by);
  }
  if (Object.keys(moved).length === 0) return false;
  saveBook();
  appendLedger(state.address, { type, source, amount: exact(amount), meta: { ...meta, network: state.network || 'testnet', effect: moved } });
  show();
  return true;
}

// Writes the open accrual as one entry; the figures already hold it.
function closeAccrual() {
  const current = open?.book;
  if (!current?.accrual) return;
  const { amount, since } = current.accrual;
  current.accrual = null;
  saveBook();
  appendLedger(open.address, {
    type: 'node_reward', source: 'node_engine', amount: exact(amount),
    meta: { network: open.network, effect: { claimable: exact(amount), earned: exact(amount) }, since },
  });
}

// The first book ever opened takes the figures kept before books existed
// (with no balance stored, the starting 1 VELT). Where the network had
// confirmed a balance for this wallet and network, the stored balance holds
// it, and the network's next answer is only the baseline; otherwise the
// network's funds were never in it and its next answer credits them.
function firstBook(network, address) {
  const book = emptyBook();
  book.free = readNumber('balance', 1);
  book.staked = readNumber('staked', 0);
  book.claimable = readNumber('claimable', 0);
  book.earned = readNumber('earned', 0);
  if (storage.get(composeKey('ledger_authoritative', network, address)) === 'true') book.seen = null;
  return book;
}

// Opens the book of the unlocked wallet on the selected network and shows
// its figures (at unlock, at a network switch). Changes no figure.
export function openBook() {
  if (!state) return;
  if (!state.address) {
    open = null;
    return;
  }
  const network = state.network || 'testnet';
  const key = bookKey(network, state.address);
  if (open && open.key !== key) closeAccrual();
  let current = readBook(key);
  let opening = null;
  if (!current) {
    const moved = storage.get(MOVED_KEY) === 'true';
    current = moved ? emptyBook() : firstBook(network, state.address);
    storage.set(MOVED_KEY, 'true');
    if (!moved) opening = { ...current };
  }
  open = { key, book: current, address: state.address, network };
  saveBook();
  if (opening) {
    const effect = {};
    for (const figure of FIGURES) if (opening[figure] !== 0) effect[figure] = opening[figure];
    appendLedger(state.address, { type: 'opening', source: 'stored_figures', amount: opening.free, meta: { network, effect } });
  }
  show();
}

// Another page moved the open book (or a refused write was undone): its
// figures are read again, never written back from an older copy.
onStoreChange((key) => {
  if (!open || key !== open.key) return;
  const fresh = readBook(key);
  if (!fresh) return;
  open.book = fresh;
  show();
});

// Locking closes the book (its accrual written); the figures stay shown
// until the page reloads.
export function closeBook() {
  closeAccrual();
  open = null;
}

// --- what the network says ------------------------------------------------

const NETWORK_SOURCE = 'ledger_sync';

// The network's balance for the open book (a sync of the account).
export function networkBalance(balance) {
  const current = book();
  if (!current || typeof balance !== 'number' || !Number.isFinite(balance)) return;
  dropPending('faucet');
  if (current.seen === null) {
    current.seen = balance;
    saveBook();
    return;
  }
  const by = exact(balance - current.seen);
  if (by === 0) return;
  current.seen = balance;
  move('network', NETWORK_SOURCE, by, { free: by });
}

// The network credited the faucet with the amount requested; `balance` is
// its balance after it (anything else it moved meanwhile is a "network" change).
export function faucetConfirmed(balance, requested) {
  const current = book();
  if (!current) return;
  dropPending('faucet');
  const known = current.seen !== null;
  current.seen = known ? exact(current.seen + requested) : balance;
  move('faucet', 'network_faucet', requested, { free: requested });
  if (known) networkBalance(balance);
}

// The network accepted a transfer; `balance` is its balance after it.
export function transferConfirmed({ recipient, amount, txId, balance }) {
  const current = book();
  if (!current) return;
  dropPending('faucet');
  const known = current.seen !== null;
  current.seen = known ? exact(current.seen - amount) : balance;
  move('transfer', recipient, -amount, { free: -amount }, { direction: 'outbound', txId });
  if (known) networkBalance(balance);
}

// --- local movements ---------------------------------------------------------

// Moves VELT from the free balance into the stake; false when locked.
export function stakeFromFree(amount, source) {
  return move('stake', source, amount, { free: -amount, staked: amount });
}

// Moves every claimable VELT into the free balance; the amount claimed.
export function claimAll() {
  const current = book();
  if (!current) return 0;
  closeAccrual();
  const amount = current.claimable;
  if (!(amount > 0)) return 0;
  move('claim', 'node_rewards', amount, { claimable: -amount, free: amount });
  return amount;
}

// A reward the network reports (the new part of its running total); it
// confirms what is pending of its kind.
export function networkReward(type, source, amount) {
  const current = book();
  if (!current) return false;
  const confirmed = Math.min(current.pendingBy[type] ?? 0, amount);
  if (confirmed > 0) current.pendingBy[type] = exact(current.pendingBy[type] - confirmed);
  const meta = confirmed > 0 ? { confirmed } : {};
  return move(type, source, amount, { free: amount, earned: amount, pending: -confirmed }, meta);
}

// A credit the network has not given: pending until the network confirms
// or drops it.
export function pendingCredit(type, source, amount) {
  const current = book();
  if (!current || !PENDING_KINDS.includes(type)) return false;
  current.pendingBy[type] = exact(current.pendingBy[type] + amount);
  return move(type, source, amount, { pending: amount });
}

// What is pending of a kind and was not confirmed is dropped: the network
// has answered and does not hold it.
export function dropPending(type, source = 'network_answered') {
  const current = open?.book;
  const amount = current?.pendingBy[type] ?? 0;
  if (!(amount > 0)) return;
  current.pendingBy[type] = 0;
  move('pending_dropped', source, -amount, { pending: -amount }, { kind: type });
}

// The node engine's reward for the time of one tick, on the state it runs on.
export function accrueNodeReward(target, amount) {
  if (!(amount > 0)) return;
  const current = target === state ? book() : null;
  if (!current) {
    // No wallet's book open: the figures shown grow, no book does.
    target.claimable = finite(target.claimable) + amount;
    target.earned = finite(target.earned) + amount;
    storage.set('claimable', target.claimable);
    storage.set('earned', target.earned);
    return;
  }
  const now = Date.now();
  current.accrual ??= { amount: 0, since: now };
  current.accrual.amount += amount;
  current.claimable = exact(current.claimable + amount);
  current.earned = exact(current.earned + amount);
  saveBook();
  show();
  if (now - current.accrual.since >= ACCRUAL_ENTRY_AFTER_MS) closeAccrual();
}

// The open book's figures (for the page's tests and exports).
export function moneyFigures() {
  const current = book();
  if (!current) return null;
  return { ...current, pendingBy: { ...current.pendingBy }, accrual: current.accrual ? { ...current.accrual } : null };
}
