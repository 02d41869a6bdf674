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
// 10. Each operation names its book (the wallet and network it was asked
//     for) and is made on the book as the store holds it when its turn
//     comes, with its ledger entry in the same write; when another page
//     moved the book first, it is made again on the new book. Answers count
//     in the order they were asked: an account read asked before the
//     newest confirmed move of its book changes nothing.
// 11. A stake never takes more than the free balance; a damaged book is
//     reported and kept as it is, never replaced by zeros.
// 12. The figures kept under the page store's global keys ("balance",
//     "staked", "claimable", "earned") are the open book's, for the readers
//     of those keys; the first book ever opened starts from them (as an
//     "opening" entry; 1 VELT free when no balance is stored), every other
//     book at zero.
import { registerFeature } from './features.js';
import { composeKey, numberIn, onStoreChange, storage } from './store.js';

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
let onFailure = (err) => console.error('The money books could not be written', err);
let open = null; // { key, address, network } of the open book

export const bookKey = (network, address) => composeKey('money', network || 'testnet', address);
const ledgerKey = (address) => composeKey('ledger', address);

// The page's state object (and where a damaged book or a failed write is reported).
export function bindMoney(appState, { ledgerFailure } = {}) {
  state = appState;
  open = null;
  if (typeof ledgerFailure === 'function') onFailure = ledgerFailure;
}

const PENDING_KINDS = ['faucet', 'task', 'referral'];
const emptyBook = () => ({
  free: 0, staked: 0, claimable: 0, earned: 0, pending: 0, pendingBy: { faucet: 0, task: 0, referral: 0 }, seen: 0,
  syncedAt: 0, accrual: null, carry: 0,
});

export class DamagedBookError extends Error {
  constructor(key) {
    super(`The money book ${key} is damaged; it is kept as it is`);
    this.name = 'DamagedBookError';
    this.code = 'MONEY_BOOK_DAMAGED';
  }
}

// A stored book (text) as figures; null when absent. Text that is no book
// throws: it is kept as it is.
function parseBook(key, text) {
  if (text === undefined || text === null) return null;
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    throw new DamagedBookError(key);
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) throw new DamagedBookError(key);
  const book = emptyBook();
  for (const figure of FIGURES) book[figure] = finite(stored[figure]);
  book.seen = stored.seen === null ? null : finite(stored.seen);
  book.syncedAt = finite(stored.syncedAt);
  book.carry = finite(stored.carry);
  const by = stored.pendingBy && typeof stored.pendingBy === 'object' ? stored.pendingBy : {};
  for (const kind of PENDING_KINDS) book.pendingBy[kind] = Math.max(0, finite(by[kind]));
  const accrual = stored.accrual;
  if (accrual && typeof accrual === 'object' && finite(accrual.amount) > 0) {
    book.accrual = { amount: accrual.amount, since: finite(accrual.since, Date.now()) };
  }
  return book;
}

// The damaged text told for each book: told once, not at every tick.
const damageTold = new Map();
function tellDamage(key, err) {
  const text = storage.get(key);
  if (damageTold.get(key) === text) return;
  damageTold.set(key, text);
  onFailure(err);
}

// The open book as stored; null while locked, absent or damaged.
function openFigures() {
  if (!open) return null;
  try {
    return parseBook(open.key, storage.get(open.key));
  } catch (err) {
    tellDamage(open.key, err);
    return null;
  }
}

function show() {
  if (!state) return;
  const book = openFigures();
  if (open && !book) return; // a damaged book's figures stay as last shown
  for (const figure of FIGURES) {
    const value = book ? book[figure] : 0;
    state[FIELD[figure]] = value;
    if (GLOBAL_KEY[figure] && book) storage.set(GLOBAL_KEY[figure], value);
  }
}

// One ledger entry of a book, as the item appended to the wallet's ledger.
const ledgerItem = (where, entry, timestamp = Date.now()) => ({
  key: ledgerKey(where.address),
  append: JSON.stringify({ id: crypto.randomUUID(), timestamp, ...entry, meta: { ...entry.meta, network: where.network } }),
});

// The book an operation is asked for: the unlocked wallet on the selected
// network, at the moment it is asked; null while locked.
function openWhere() {
  if (!state || !state.address) return null;
  return { network: state.network || 'testnet', address: state.address };
}

// An operation on one book: `operate(book, entries, io)` changes the book
// (and pushes its ledger entries; io.get and io.set read and write other
// keys in the same write) and answers its result; it is made on the book
// as stored when its turn comes, and made again if another page moved the
// book first. A book that does not exist yet is not made here (openBook does).
// Resolves with the result (undefined when nothing was done).
function onBook(where, operate) {
  if (!where) return Promise.resolve(undefined);
  const key = bookKey(where.network, where.address);
  const made = storage.update(key, (get) => {
    const book = parseBook(key, get(key));
    if (!book) return null;
    const entries = [];
    const written = [];
    const io = { get, set: (other, value) => written.push({ key: other, value: String(value) }) };
    const result = operate(book, entries, io);
    if (result === undefined || result === false) return null;
    const stamp = Date.now();
    const also = entries.map((entry) => ledgerItem(where, entry, stamp));
    return { value: JSON.stringify(book), also: [...also, ...written], result };
  });
  return made.then(
    (result) => {
      if (open?.key === key) show();
      return result;
    },
    (err) => {
      if (err instanceof DamagedBookError) tellDamage(key, err);
      else onFailure(err);
      if (open?.key === key) show();
      return undefined;
    },
  );
}

// One change: the figures move by `effect`, and one ledger entry says so.
// False when nothing moves.
function move(book, entries, type, source, amount, effect, meta = {}) {
  const moved = {};
  for (const figure of FIGURES) {
    const by = exact(finite(effect[figure]));
    if (by === 0) continue;
    moved[figure] = by;
    book[figure] = exact(book[figure] + by);
  }
  if (Object.keys(moved).length === 0) return false;
  entries.push({ type, source, amount: exact(amount), meta: { ...meta, effect: moved } });
  return true;
}

// Writes the open accrual as one entry; the figures already hold it.
function closeAccrual(book, entries) {
  if (!book.accrual) return false;
  const { amount, since } = book.accrual;
  book.accrual = null;
  entries.push({
    type: 'node_reward', source: 'node_engine', amount: exact(amount),
    meta: { effect: { claimable: exact(amount), earned: exact(amount) }, since },
  });
  return true;
}

// The first book ever opened takes the figures kept before books existed
// (with no balance stored, the starting 1 VELT). Where the network had
// confirmed a balance for this wallet and network, the stored balance holds
// it, and the network's next answer is only the baseline; otherwise the
// network's funds were never in it and its next answer credits them.
function firstBook(get, network, address) {
  const book = emptyBook();
  const number = (key, fallback) => numberIn(get(key), fallback);
  book.free = number('balance', 1);
  book.staked = number('staked', 0);
  book.claimable = number('claimable', 0);
  book.earned = number('earned', 0);
  if (get(composeKey('ledger_authoritative', network, address)) === 'true') book.seen = null;
  return book;
}

// Opens the book of the unlocked wallet on the selected network and shows
// its figures (at unlock, at a network switch); a book not yet kept is made.
// Changes no figure. Resolves once the book is kept.
export function openBook() {
  if (!state) return Promise.resolve();
  const where = openWhere();
  const before = open;
  if (before && before.key !== (where && bookKey(where.network, where.address))) onBook(before, closeAccrual);
  if (!where) {
    open = null;
    return Promise.resolve();
  }
  const key = bookKey(where.network, where.address);
  open = { key, ...where };
  show();
  const made = storage.update(key, (get) => {
    if (get(key) !== undefined) return null;
    const moved = get(MOVED_KEY) === 'true';
    const book = moved ? emptyBook() : firstBook(get, where.network, where.address);
    const also = [{ key: MOVED_KEY, value: 'true' }];
    if (!moved) {
      const effect = {};
      for (const figure of FIGURES) if (book[figure] !== 0) effect[figure] = book[figure];
      also.push(ledgerItem(where, { type: 'opening', source: 'stored_figures', amount: book.free, meta: { effect } }));
    }
    return { value: JSON.stringify(book), also, result: true };
  });
  return made.then(
    () => show(),
    (err) => onFailure(err),
  );
}

// Another page moved the open book: its figures are shown again.
onStoreChange((key) => {
  if (open && key === open.key) show();
});

// Locking closes the book (its accrual written); the figures stay shown
// until the page reloads.
export function closeBook() {
  const closing = open;
  open = null;
  return onBook(closing, closeAccrual);
}

// --- what the network says ------------------------------------------------

const NETWORK_SOURCE = 'ledger_sync';

function dropPendingOf(book, entries, type, source = 'network_answered') {
  const amount = book.pendingBy[type] ?? 0;
  if (!(amount > 0)) return false;
  book.pendingBy[type] = 0;
  return move(book, entries, 'pending_dropped', source, -amount, { pending: -amount }, { kind: type });
}

// The network's balance moves the free balance by what it moved since last seen.
function followNetwork(book, entries, balance) {
  if (book.seen === null) {
    book.seen = balance;
    return true;
  }
  const by = exact(balance - book.seen);
  if (by === 0) return false;
  book.seen = balance;
  return move(book, entries, 'network', NETWORK_SOURCE, by, { free: by });
}

// The network's balance for a book (a sync of the account), read at
// `askedAt`: an answer asked before the book's newest confirmed move or
// newer answer is older than what the book holds, and changes nothing.
export function networkBalance(balance, askedAt = Date.now(), where = openWhere()) {
  if (typeof balance !== 'number' || !Number.isFinite(balance)) return Promise.resolve(undefined);
  return onBook(where, (book, entries) => {
    if (askedAt < book.syncedAt) return false;
    book.syncedAt = askedAt;
    dropPendingOf(book, entries, 'faucet');
    followNetwork(book, entries, balance);
    return true;
  });
}

// A move the network confirmed, with its balance after it (anything else it
// moved meanwhile is a "network" change). Account reads asked before now
// no longer count.
function confirmed(book, entries, balance, by, entry) {
  dropPendingOf(book, entries, 'faucet');
  const known = book.seen !== null;
  book.seen = known ? exact(book.seen + by) : balance;
  book.syncedAt = Math.max(book.syncedAt, Date.now());
  entry();
  if (known) followNetwork(book, entries, balance);
  return true;
}

// The network credited the faucet with the amount requested; `balance` is its balance after it.
export function faucetConfirmed(balance, requested, where = openWhere()) {
  return onBook(where, (book, entries) =>
    confirmed(book, entries, balance, requested, () => move(book, entries, 'faucet', 'network_faucet', requested, { free: requested })));
}

// The network accepted a transfer; `balance` is its balance after it.
export function transferConfirmed({ recipient, amount, txId, balance }, where = openWhere()) {
  return onBook(where, (book, entries) =>
    confirmed(book, entries, balance, -amount, () =>
      move(book, entries, 'transfer', recipient, -amount, { free: -amount }, { direction: 'outbound', txId })));
}

// --- local movements ---------------------------------------------------------

// Moves VELT from the free balance into the stake. Resolves true when
// staked; false when locked or when the free balance (as stored when the
// stake's turn comes) does not hold the amount.
export async function stakeFromFree(amount, source, where = openWhere()) {
  if (!(amount > 0)) return false;
  const staked = await onBook(where, (book, entries) =>
    exact(book.free - amount) >= 0 && move(book, entries, 'stake', source, amount, { free: -amount, staked: amount }));
  return staked === true;
}

// Moves every claimable VELT into the free balance; resolves with the amount claimed.
export async function claimAll(where = openWhere()) {
  const claimed = await onBook(where, (book, entries) => {
    const closed = closeAccrual(book, entries);
    const amount = book.claimable;
    if (!(amount > 0)) return closed ? 0 : false;
    move(book, entries, 'claim', 'node_rewards', amount, { claimable: -amount, free: amount });
    return amount;
  });
  return claimed ?? 0;
}

function creditReward(book, entries, type, source, amount) {
  const confirmedPart = Math.min(book.pendingBy[type] ?? 0, amount);
  if (confirmedPart > 0) book.pendingBy[type] = exact(book.pendingBy[type] - confirmedPart);
  const meta = confirmedPart > 0 ? { confirmed: confirmedPart } : {};
  return move(book, entries, type, source, amount, { free: amount, earned: amount, pending: -confirmedPart }, meta);
}

// A reward the network reports (the new part of its running total); it
// confirms what is pending of its kind.
export function networkReward(type, source, amount, where = openWhere()) {
  return onBook(where, (book, entries) => creditReward(book, entries, type, source, amount));
}

// A reward total the network reports: what it has grown by since the total
// last credited (kept under `creditKey`) is credited, and the total kept, in
// one write; a total that shrinks takes nothing back. Resolves with the
// amount credited.
export async function networkRewardTotal(type, source, total, creditKey, where = openWhere()) {
  const credited = await onBook(where, (book, entries, io) => {
    const delta = Math.round((total - numberIn(io.get(creditKey), 0)) * 1e6) / 1e6;
    if (!(delta > 0)) return false;
    io.set(creditKey, total);
    return creditReward(book, entries, type, source, delta) && delta;
  });
  return credited ?? 0;
}

// A credit the network has not given: pending until the network confirms
// or drops it.
export function pendingCredit(type, source, amount, where = openWhere()) {
  if (!PENDING_KINDS.includes(type)) return Promise.resolve(false);
  return onBook(where, (book, entries) => {
    book.pendingBy[type] = exact(book.pendingBy[type] + amount);
    return move(book, entries, type, source, amount, { pending: amount });
  });
}

// What is pending of a kind and was not confirmed is dropped: the network
// has answered and does not hold it.
export function dropPending(type, source = 'network_answered', where = openWhere()) {
  return onBook(where, (book, entries) => dropPendingOf(book, entries, type, source));
}

// The node engine's reward for the time of one tick, on the state it runs on.
export function accrueNodeReward(target, amount) {
  if (!(amount > 0)) return Promise.resolve(undefined);
  const where = target === state ? openWhere() : null;
  if (!where) {
    // No wallet's book open: the figures shown grow, no book does.
    target.claimable = finite(target.claimable) + amount;
    target.earned = finite(target.earned) + amount;
    storage.set('claimable', target.claimable);
    storage.set('earned', target.earned);
    return Promise.resolve(undefined);
  }
  return onBook(where, (book, entries) => {
    // The figures and the hourly entry add the same rounded amounts, so they
    // agree; what rounding leaves is carried into the next tick, so that a
    // month of ticks adds up to what the engine accrued.
    const owed = amount + book.carry;
    const by = exact(owed);
    book.carry = owed - by;
    const now = Date.now();
    book.accrual ??= { amount: 0, since: now };
    book.accrual.amount = exact(book.accrual.amount + by);
    book.claimable = exact(book.claimable + by);
    book.earned = exact(book.earned + by);
    if (now - book.accrual.since >= ACCRUAL_ENTRY_AFTER_MS) closeAccrual(book, entries);
    return true;
  });
}

// The open book's figures (for the page's tests and exports).
export function moneyFigures() {
  return openFigures();
}

// The operations as the page publishes them, for its tests and tools.
registerFeature({
  facilities: {
    moneyBooks: Object.freeze({
      openBook, closeBook, networkBalance, faucetConfirmed, transferConfirmed, stakeFromFree, claimAll, networkReward,
      networkRewardTotal, pendingCredit, dropPending, accrueNodeReward, moneyFigures, bookKey,
    }),
  },
});
