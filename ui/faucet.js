// The test-network faucet: the quota from the backend, the request, and the
// local credit when the API cannot be used or reached.
import { apiUrl, canUseRemoteApi, errorCode, fetchJson, jsonPost, numberField, numberOr, record } from './api.js';
import { registerFeature } from './features.js';
import { toast } from './feedback.js';
import { addHook } from './hooks.js';
import { setLedgerAuthoritative } from './ledger.js';
import { render } from './render.js';
import { runtimeLog } from './runtime-log.js';
import { nodeIdentity, RewardLedger, state } from './state.js';
import { readNumber, storage } from './store.js';

const LOCAL_QUOTA = 3;
const network = () => state.network || 'testnet';
const localCountKey = () => `local_faucet_requests::${network()}::${state.address || 'guest'}`;
const localCount = () => readNumber(localCountKey(), 0);
const nodeId = () => {
  const id = nodeIdentity();
  return id === 'desktop-node' ? '' : id;
};

// This installation's identity for the faucet, made at first use and kept.
export function faucetDeviceId() {
  let id = storage.get('faucet_device_id');
  if (!id) {
    id = typeof crypto?.randomUUID === 'function'
      ? crypto.randomUUID()
      : `device-${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`;
    storage.set('faucet_device_id', id);
  }
  return id;
}

export async function syncFaucetQuota() {
  if (!state.address) return undefined;
  if (!canUseRemoteApi()) {
    state.faucetMaxRequests = LOCAL_QUOTA;
    state.faucetRemaining = Math.max(0, LOCAL_QUOTA - localCount());
    render();
    return { maxRequests: state.faucetMaxRequests, remaining: state.faucetRemaining };
  }
  const answer = await fetchJson(apiUrl('/api/ledger', {
    action: 'faucet_status', address: state.address, nodeId: nodeId(), deviceId: faucetDeviceId(), network: network(),
  }));
  const faucet = record(record(answer).faucet);
  state.faucetMaxRequests = numberOr(faucet.maxRequests, 0) || LOCAL_QUOTA;
  state.faucetRemaining = numberOr(faucet.remaining, state.faucetMaxRequests);
  render();
  return faucet;
}

function creditLocally() {
  const count = localCount();
  if (count >= LOCAL_QUOTA) {
    toast('Testnet faucet limit reached for this wallet on this device', 'error');
    runtimeLog('Local testnet faucet rejected: limit reached');
    state.faucetMaxRequests = LOCAL_QUOTA;
    state.faucetRemaining = 0;
    render();
    return;
  }
  state.balance += 1;
  storage.set('balance', state.balance);
  setLedgerAuthoritative(false);
  storage.set(localCountKey(), count + 1);
  state.faucetMaxRequests = LOCAL_QUOTA;
  state.faucetRemaining = LOCAL_QUOTA - (count + 1);
  RewardLedger.add({ type: 'faucet', source: 'local_testnet', amount: 1 });
  runtimeLog('Local faucet credited 1.00 VELT');
  render();
  toast('Local testnet faucet credited', 'success');
}

export async function requestTestnetFaucet() {
  if (!state.address) return toast('Unlock wallet before requesting faucet funds', 'error');
  if (state.faucetRemaining <= 0) return toast('Testnet faucet limit reached', 'error');
  if (!canUseRemoteApi()) return creditLocally();
  let answer;
  try {
    answer = await fetchJson(apiUrl('/api/ledger'), jsonPost({
      action: 'faucet', address: state.address, nodeId: nodeId(), deviceId: faucetDeviceId(), amount: 25, network: network(),
    }));
  } catch (err) {
    const code = errorCode(err);
    if (code === 'API_DISABLED' || code === 'API_UNREACHABLE') return creditLocally();
    if (code === 'FAUCET_LIMIT_REACHED') {
      toast('Testnet faucet limit reached. Each wallet/node/device is capped at 3 requests.', 'error');
      runtimeLog('Testnet faucet rejected: limit reached');
      return undefined;
    }
    throw err; // to the global error report
  }
  const body = record(answer);
  const account = record(body.account);
  const faucet = record(body.faucet);
  const balance = numberField(account, 'balance', 0);
  setLedgerAuthoritative(true);
  state.balance = balance;
  storage.set('balance', state.balance);
  state.faucetMaxRequests = numberOr(faucet.maxRequests, LOCAL_QUOTA);
  state.faucetRemaining = Math.max(0, numberOr(faucet.remaining, 0));
  runtimeLog('Testnet faucet credited from backend');
  toast('Testnet faucet credited', 'success');
  render();
  return undefined;
}

// The faucet's button and quota line, on every render pass.
function renderFaucet() {
  const remaining = Math.max(0, Number(state.faucetRemaining) || 0);
  const button = document.getElementById('requestFaucetBtn');
  if (button) button.disabled = remaining <= 0;
  const text = document.getElementById('faucetQuotaText');
  if (text) {
    text.textContent = remaining <= 0
      ? 'Faucet limit reached for this wallet'
      : `${remaining} faucet request${remaining === 1 ? '' : 's'} remaining`;
  }
}

registerFeature({
  actions: { requestTestnetFaucet },
  facilities: { syncFaucetQuota },
  hooks: { 'render:faucet': renderFaucet },
});

addHook('dashboard:syncs', () => syncFaucetQuota().catch((err) => console.error('Faucet quota sync failed', err)));
