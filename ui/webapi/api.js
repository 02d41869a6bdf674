// The network's web API: the address it is reached at, whether the page may
// use it, and the one request wrapper every call goes through.
import { ApiError, parseAnswer, readBodyText } from './api-answer.js';
import { registerFeature } from '../core/features.js';
import { isDesktopMode } from '../core/host.js';
import { normalizeApiBase } from './ledger-text.js';
import { getNetworkConfig, state } from '../core/state.js';
import { storage } from '../core/store.js';

// Resolved at every use: the selected network's saved endpoint, then the
// override for every network, then the network's default.
export function getApiBase() {
  const network = state.network || 'testnet';
  for (const key of [`api_base::${network}`, 'api_base']) {
    const saved = storage.get(key);
    if (saved !== undefined && saved !== '') return normalizeApiBase(saved);
  }
  return normalizeApiBase(getNetworkConfig().api);
}

// Desktop pages may call any base; web pages only their own origin.
export function canUseRemoteApi(address = getApiBase()) {
  if (isDesktopMode()) return true;
  try {
    return new URL(address, window.location.href).origin === window.location.origin;
  } catch {
    return false;
  }
}

export { ApiError, amountField, countField, MAX_VELT, numberField, numberOr, record, rewardTotal } from './api-answer.js';

export const errorCode = (err) => (err && typeof err.code === 'string' ? err.code : err?.message ?? String(err));

// The endpoint's address under the API base (or the given base), with its query.
export function apiUrl(path, query, base = getApiBase()) {
  const search = query ? `?${new URLSearchParams(query)}` : '';
  return `${base}${path}${search}`;
}

// POST options for a JSON body.
export const jsonPost = (body) => ({
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify(body),
});

// The id a request carries so that the network knows a repeat of it (sent
// again after its answer was lost) and does it only once.
export function newRequestId() {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A time limit for requests the participant waits on (a transfer, a faucet
// request): an answer that never comes must not leave the page waiting.
export const WAITED_REQUEST_TIMEOUT_MS = 30000;

// The parsed JSON answer, or undefined when a successful answer had none.
// A successful answer that cannot be read fails with "MALFORMED_ANSWER".
// `timeoutMs` (none by default) bounds the whole exchange: past it the
// request is abandoned with "API_TIMEOUT". No retry, no credential.
export async function fetchJson(address, { timeoutMs, ...options } = {}) {
  if (!canUseRemoteApi(address)) throw new ApiError('API_DISABLED');
  const abort = new AbortController();
  let timedOut = false;
  const timer = timeoutMs > 0 ? setTimeout(() => { timedOut = true; abort.abort(); }, timeoutMs) : undefined;
  let response;
  let read;
  try {
    response = await fetch(address, { ...options, signal: abort.signal });
    read = await readBodyText(response);
  } catch (err) {
    throw new ApiError(timedOut ? 'API_TIMEOUT' : 'API_UNREACHABLE', err);
  } finally {
    clearTimeout(timer);
  }
  const body = parseAnswer(read, response.ok);
  if (!response.ok) {
    const error = body && typeof body === 'object' ? body.error : undefined;
    throw new ApiError(typeof error === 'string' && error !== '' ? error : `REQUEST_${response.status}`, undefined, response.status);
  }
  return body;
}

registerFeature({ facilities: { getApiBase, normalizeApiBase, canUseRemoteApi, fetchJson } });

// `API` names the resolved base itself, read anew at each use.
if (typeof window !== 'undefined') Object.defineProperty(window, 'API', { get: getApiBase, configurable: true });
