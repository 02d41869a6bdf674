// The remote ledger: the account sync (the network's balance goes to the
// wallet's book, which keeps local stakes and claims on top of it) and the
// crediting of backend reward totals.
import { amountField, apiUrl, canUseRemoteApi, countField, fetchJson, MAX_VELT, record } from './api.js';
import { registerFeature } from '../core/features.js';
import { addHook } from '../core/hooks.js';
import { networkBalance, networkRewardTotal } from '../core/money.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { state } from '../core/state.js';
import { readNumber, storage } from '../core/store.js';

const network = () => state.network || 'testnet';

// `options` go to the request (a transfer waits on it with a time limit);
// `applyBalance: false` reads the account without moving the book (a
// transfer whose outcome is unknown is settled first, as a transfer).
export async function syncLedgerAccount({ applyBalance = true, ...options } = {}) {
  if (!state.address || !canUseRemoteApi()) return undefined;
  const query = { action: 'account', address: state.address, network: network() };
  const address = state.address;
  const askedAt = Date.now();
  const answer = await fetchJson(apiUrl('/api/ledger', query), options);
  const account = record(record(answer).account);
  // Both are read before anything changes: a transfer builds on both.
  const balance = amountField(account, 'balance', null);
  countField(account, 'nonce', 0);
  // The answer goes to the book it was asked for, behind anything confirmed since it was asked.
  if (applyBalance && balance !== null) await networkBalance(balance, askedAt, { network: query.network, address });
  render();
  return account;
}

const creditKey = (type) => `backend_reward_credit::${type}::${network()}::${state.address || 'guest'}`;

export function getCreditedBackendReward(type) {
  return readNumber(creditKey(type), 0);
}

export function setCreditedBackendReward(type, total) {
  storage.set(creditKey(type), total);
}

// Adds what the backend's running total has grown by since it was last
// credited (the total kept with the credit, in one write); a total that
// shrinks takes nothing back. Resolves with what was credited.
export async function applyBackendRewardDelta(type, total, source) {
  if (typeof total !== 'number' || !Number.isFinite(total) || total < 0 || total > MAX_VELT) return 0;
  const delta = await networkRewardTotal(type, source, total, creditKey(type));
  if (!(delta > 0)) return 0;
  render();
  runtimeLog(`Reward pending +${delta.toFixed(6)} VELT from ${type}. Claimable ${Number(state.claimable || 0).toFixed(6)} VELT`);
  return delta;
}

// The task and referral syncs, added by their modules.
const backendSyncs = [];
export function addBackendSync(sync) {
  backendSyncs.push(sync);
}

// Every backend sync side by side; a failure of one is written to the
// console and stops nothing.
export async function syncBackendAuthorityState() {
  if (!state.address) return;
  const outcomes = await Promise.allSettled(backendSyncs.map((sync) => Promise.resolve().then(sync)));
  for (const outcome of outcomes) if (outcome.status === 'rejected') console.warn('Backend sync failed', outcome.reason);
}

registerFeature({
  facilities: {
    syncLedgerAccount, applyBackendRewardDelta, getCreditedBackendReward, setCreditedBackendReward,
    syncBackendAuthorityState,
  },
});

// Background syncs write their failures to the console only.
const quietly = (failure, work) => () => work().catch((err) => console.error(failure, err));
addHook('dashboard:syncs', quietly('Backend authority sync failed', syncBackendAuthorityState));
addHook('dashboard:syncs', quietly('Ledger account sync failed', syncLedgerAccount));
addHook('network:switch', quietly('Network sync failed', syncBackendAuthorityState));
addHook('network:switch', quietly('Ledger network sync failed', syncLedgerAccount));
