// Reading request members by their type. A member of the wrong type is the
// sender's mistake: it is answered 400 with the member's name and never
// reaches the service's rules.
import { refuse } from './refusal.mjs';

export const NETWORKS = ['testnet', 'mainnet'];

const invalid = (name, what) => refuse(400, 'INVALID_FIELD', `"${name}" must be ${what}`, { field: name });

const absent = (value) => value === undefined || value === null;

// Text, trimmed unless `trim` is false. Absent or empty gives the fallback;
// without one it is a refusal (with `code` when the member has a code of its
// own).
export function readText(record, name, { fallback, max = 256, code, trim = true } = {}) {
  const value = record[name];
  if (absent(value) && fallback !== undefined) return fallback;
  if (absent(value) && code) refuse(400, code, `"${name}" is required`, { field: name });
  if (typeof value !== 'string') invalid(name, 'a text');
  if (value.length > max) invalid(name, `a text of at most ${max} characters`);
  const text = trim ? value.trim() : value;
  if (text !== '') return text;
  if (fallback !== undefined) return fallback;
  if (code) refuse(400, code, `"${name}" is required`, { field: name });
  return invalid(name, 'a non-empty text');
}

export function readNumber(record, name, { fallback, min = -Infinity } = {}) {
  const value = record[name];
  if (absent(value) && fallback !== undefined) return fallback;
  if (typeof value !== 'number' || !Number.isFinite(value)) invalid(name, 'a finite number');
  if (value < min) invalid(name, `a number of at least ${min}`);
  return value;
}

export function readInteger(record, name, { fallback, min = 0 } = {}) {
  const value = record[name];
  if (absent(value) && fallback !== undefined) return fallback;
  if (!Number.isSafeInteger(value) || value < min) invalid(name, `a whole number of at least ${min}`);
  return value;
}

export function readArray(record, name) {
  const value = record[name];
  if (!Array.isArray(value)) invalid(name, 'a list');
  return value;
}

// The selected network: "testnet" when none is named.
export function readNetwork(record) {
  const network = record.network;
  if (absent(network) || network === '') return 'testnet';
  if (typeof network !== 'string') invalid('network', 'a text');
  if (!NETWORKS.includes(network)) refuse(400, 'UNKNOWN_NETWORK', `no network "${network.slice(0, 32)}"`, { field: 'network' });
  return network;
}

// A wallet address as the ledger keys it: trimmed and lower-cased; the
// desktop form "0x…" or the web form "vtn_…", 40 hexadecimal digits each.
export const ADDRESS = /^(0x|vtn_)[0-9a-f]{40}$/;

export function readAddress(record, name, { code } = {}) {
  const address = readText(record, name, { max: 64, code }).toLowerCase();
  if (!ADDRESS.test(address)) refuse(400, 'INVALID_ADDRESS', `"${name}" is not a wallet address`, { field: name });
  return address;
}

// An identity the page makes (node id, device id): letters, digits and
// "_.:-", starting with a letter or digit, so that it is always a plain key
// of the state's records.
const ID = /^[A-Za-z0-9][A-Za-z0-9_.:-]*$/;

export function readId(record, name, { fallback } = {}) {
  const id = readText(record, name, { fallback, max: 128 });
  if (id !== fallback && !ID.test(id)) invalid(name, 'letters, digits and "_.:-"');
  return id;
}
