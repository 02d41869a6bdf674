// The test-network faucet: the quota from the backend, the request, and the
// local credit when the API cannot be used.
import {
  amountField, apiUrl, canUseRemoteApi, errorCode, fetchJson, jsonPost, newRequestId, numberOr, record,
  WAITED_REQUEST_TIMEOUT_MS,
} from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { addHook } from '../core/hooks.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { faucetConfirmed, pendingCredit } from '../core/money.js';
import { state } from '../core/state.js';
import { readNumber, storage } from '../core/store.js';
import { Worker } from '../worker.js';
import { setDisabled, setText } from '../view/dom-write.js';

const LOCAL_QUOTA = 3;
const network = () => state.network || 'testnet';
const localCountKey = () => `local_faucet_requests::${network()}::${state.address || 'guest'}`;
const localCount = () => readNumber(localCountKey(), 0);
// The engine's node id (made and kept at its first use), which the network
// counts faucet requests by.
const nodeId = () => Worker.NodeIdentity.getNodeId();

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

async function creditLocally() {
  const count = localCount();
  if (count >= LOCAL_QUOTA) {
    toast('Testnet faucet limit reached for this wallet on this device', 'error');
    runtimeLog('Local testnet faucet rejected: limit reached');
    state.faucetMaxRequests = LOCAL_QUOTA;
    state.faucetRemaining = 0;
    render();
    return;
  }
  // The network never gave it: it is pending, apart from the funds.
  await pendingCredit('faucet', 'local_testnet', 1);
  storage.set(localCountKey(), count + 1);
  state.faucetMaxRequests = LOCAL_QUOTA;
  state.faucetRemaining = LOCAL_QUOTA - (count + 1);
  runtimeLog('Local faucet credited 1.00 VELT');
  render();
  toast('Local testnet faucet credited', 'success');
}

// A request was sent but its answer was lost, cut off or unreadable: the
// network may have credited it. Nothing is credited here then, locally or
// from the answer; the next request carries the same id, so that the network
// answers it as it did the first time instead of crediting twice.
const OUTCOME_UNKNOWN = new Set(['API_UNREACHABLE', 'API_TIMEOUT', 'MALFORMED_ANSWER']);
let unsettled = null; // { id, address, network } of the request not yet answered
let requesting = false;

function requestId() {
  if (!unsettled || unsettled.address !== state.address || unsettled.network !== network()) {
    unsettled = { id: newRequestId(), address: state.address, network: network() };
  }
  return unsettled.id;
}

// What a credit's answer must carry; anything else is a malformed answer.
function readCredit(answer) {
  const body = record(answer);
  const faucet = record(body.faucet);
  return {
    balance: amountField(record(body.account), 'balance'),
    maxRequests: numberOr(faucet.maxRequests, LOCAL_QUOTA),
    remaining: Math.max(0, numberOr(faucet.remaining, 0)),
  };
}

export async function requestTestnetFaucet() {
  if (!state.address) return toast('Unlock wallet before requesting faucet funds', 'error');
  if (requesting) return undefined; // one request at a time; its button is disabled meanwhile
  if (state.faucetRemaining <= 0) return toast('Testnet faucet limit reached', 'error');
  if (!canUseRemoteApi()) return creditLocally();
  const body = {
    action: 'faucet', address: state.address, nodeId: nodeId(), deviceId: faucetDeviceId(), amount: 25, network: network(),
    requestId: requestId(),
  };
  requesting = true;
  render();
  let credit;
  try {
    credit = readCredit(await fetchJson(apiUrl('/api/ledger'), { ...jsonPost(body), timeoutMs: WAITED_REQUEST_TIMEOUT_MS }));
  } catch (err) {
    const code = errorCode(err);
    if (code === 'API_DISABLED') return creditLocally();
    if (OUTCOME_UNKNOWN.has(code)) {
      console.warn('Testnet faucet request not confirmed', err);
      runtimeLog(`Testnet faucet request not confirmed: ${code}`);
      toast('Testnet faucet request not confirmed. Request again to check it.', 'error');
      return undefined;
    }
    if (code === 'FAUCET_LIMIT_REACHED') {
      unsettled = null;
      toast('Testnet faucet limit reached. Each wallet/node/device is capped at 3 requests.', 'error');
      runtimeLog('Testnet faucet rejected: limit reached');
      return undefined;
    }
    throw err; // to the global error report
  } finally {
    requesting = false;
    render();
  }
  unsettled = null;
  // Credited to the book it was asked for, open or not.
  await faucetConfirmed(credit.balance, body.amount, { network: body.network, address: body.address });
  state.faucetMaxRequests = credit.maxRequests;
  state.faucetRemaining = credit.remaining;
  runtimeLog('Testnet faucet credited from backend');
  toast('Testnet faucet credited', 'success');
  render();
  return undefined;
}

// The faucet's button and quota line, on every render pass.
function renderFaucet() {
  const remaining = Math.max(0, Number(state.faucetRemaining) || 0);
  setDisabled(document.getElementById('requestFaucetBtn'), remaining <= 0 || requesting);
  setText(document.getElementById('faucetQuotaText'), remaining <= 0
    ? 'Faucet limit reached for this wallet'
    : `${remaining} faucet request${remaining === 1 ? '' : 's'} remaining`);
}

registerFeature({
  actions: { requestTestnetFaucet },
  facilities: { syncFaucetQuota },
  hooks: { 'render:faucet': renderFaucet },
});

addHook('dashboard:syncs', () => syncFaucetQuota().catch((err) => console.error('Faucet quota sync failed', err)));
