// The network's web API: the address it is reached at, whether the page may
// use it, and the one request wrapper every call goes through.
import { registerFeature } from './features.js';
import { isDesktopMode } from './host.js';
import { normalizeApiBase } from './ledger-text.js';
import { getNetworkConfig, state } from './state.js';
import { storage } from './store.js';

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

// A failed request: `code` is "API_DISABLED", "API_UNREACHABLE", the
// server's `error` text or "REQUEST_{status}".
export class ApiError extends Error {
  constructor(code, cause) {
    super(code, cause === undefined ? undefined : { cause });
    this.name = 'ApiError';
    this.code = code;
  }
}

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

// The parsed JSON answer, or undefined when a successful answer had none.
// No time limit, no retry, no credential.
export async function fetchJson(address, options = {}) {
  if (!canUseRemoteApi(address)) throw new ApiError('API_DISABLED');
  let response;
  let text;
  try {
    response = await fetch(address, options);
    text = await response.text();
  } catch (err) {
    throw new ApiError('API_UNREACHABLE', err);
  }
  let body;
  try {
    body = text ? JSON.parse(text) : undefined;
  } catch {
    body = undefined; // not JSON: no body
  }
  if (!response.ok) {
    const error = body && typeof body === 'object' ? body.error : undefined;
    throw new ApiError(typeof error === 'string' && error !== '' ? error : `REQUEST_${response.status}`);
  }
  return body === null ? undefined : body;
}

// A member of an answer read as a record: anything else reads as an empty one.
export const record = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});
// A member read as a finite number, else the fallback.
export const numberOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

// A member the page acts on (a balance, a nonce): absent gives the fallback,
// any value but a finite number is a malformed answer.
export function numberField(holder, name, fallback) {
  const value = holder[name];
  if (value === undefined || value === null) return fallback;
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new ApiError('MALFORMED_ANSWER', `${name} is not a number`);
  return value;
}

registerFeature({ facilities: { getApiBase, normalizeApiBase, canUseRemoteApi, fetchJson } });

// `API` names the resolved base itself, read anew at each use.
if (typeof window !== 'undefined') Object.defineProperty(window, 'API', { get: getApiBase, configurable: true });
