// What the page keeps about referrals: its own code, the activation flags,
// the local directory of codes and their wallets, the activation waiting to
// be sent, and the referral list last received. Stored JSON that does not
// parse, or is not of its kind, reads as empty.
import { normalizeReferralCode, parseReferralInput, sameWallet } from './referral-codes.js';
import { storage, writeJson } from '../core/store.js';

export const REFERRAL_KEY = Object.freeze({
  ownCode: 'ref_code',
  activated: 'ref_activated',
  used: 'ref_used',
  incoming: 'pending_ref_code',
  directory: 'referral_directory_local',
  pending: 'referral_pending_sync',
  members: 'referral_members_local',
});

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value) => (typeof value === 'string' ? value : '');

function readParsed(key) {
  const stored = storage.get(key);
  if (stored === undefined) return undefined;
  try {
    return JSON.parse(stored);
  } catch {
    return undefined;
  }
}

// --- the directory: code → { code, wallet, updatedAt } ---------------------

export function readDirectory() {
  const value = readParsed(REFERRAL_KEY.directory);
  return isRecord(value) ? value : {};
}

const usable = (entry) => isRecord(entry) && text(entry.wallet) !== '';

// The directory keeps the codes met most recently, up to this many: it is
// read and written whole, so it must stay small enough to do that quickly.
export const DIRECTORY_KEPT = 5000;

function entryOf(code, wallet, now) {
  const normal = normalizeReferralCode(code);
  const owner = text(wallet).trim();
  return normal && owner ? { code: normal, wallet: owner, updatedAt: now } : null;
}

function writeDirectory(directory) {
  const codes = Object.keys(directory);
  if (codes.length > DIRECTORY_KEPT) {
    const newest = Object.values(directory)
      .sort((a, b) => (Number(b?.updatedAt) || 0) - (Number(a?.updatedAt) || 0))
      .slice(0, DIRECTORY_KEPT);
    directory = Object.fromEntries(newest.map((entry) => [entry.code, entry]));
  }
  writeJson(REFERRAL_KEY.directory, directory);
}

// Records a code's wallet (again, with a new date); an empty code or wallet
// records nothing.
export function recordReferrer(code, wallet, now = Date.now()) {
  const entry = entryOf(code, wallet, now);
  if (!entry) return null;
  const directory = readDirectory();
  directory[entry.code] = entry;
  writeDirectory(directory);
  return entry;
}

// Records many at once: the directory is read and written once, however
// many there are. Answers how many were recorded.
export function recordReferrers(pairs, now = Date.now()) {
  const directory = readDirectory();
  let recorded = 0;
  for (const { code, wallet } of pairs) {
    const entry = entryOf(code, wallet, now);
    if (!entry) continue;
    directory[entry.code] = entry;
    recorded += 1;
  }
  if (recorded > 0) writeDirectory(directory);
  return recorded;
}

// The directory's record for an input: by its code, else by its wallet; an
// input carrying both that the directory does not know yet is recorded.
export function findReferrer(input) {
  const parsed = parseReferralInput(input);
  const directory = readDirectory();
  if (parsed.code && usable(directory[parsed.code])) return directory[parsed.code];
  if (parsed.wallet) {
    const byWallet = Object.values(directory).find((entry) => usable(entry) && sameWallet(entry.wallet, parsed.wallet));
    if (byWallet) return byWallet;
    if (parsed.code) return recordReferrer(parsed.code, parsed.wallet);
  }
  return null;
}

// --- the own code ------------------------------------------------------------

// The stored code, else the address's first six characters in upper case
// (then stored); none without either. Read with an address, it is recorded
// in the directory against that address.
export function ownReferralCode(address) {
  let code = text(storage.get(REFERRAL_KEY.ownCode));
  if (!code && address) {
    code = address.slice(0, 6).toUpperCase();
    storage.set(REFERRAL_KEY.ownCode, code);
  }
  if (code && address) recordReferrer(code, address);
  return code;
}

export function storeOwnCode(code, address) {
  storage.set(REFERRAL_KEY.ownCode, code);
  if (address) recordReferrer(code, address);
}

// --- activation flags ----------------------------------------------------------

export const isActivated = () => storage.get(REFERRAL_KEY.activated) === 'true';
export const usedCode = () => text(storage.get(REFERRAL_KEY.used));
export const incomingCode = () => text(storage.get(REFERRAL_KEY.incoming));

export function markActivated(code) {
  storage.set(REFERRAL_KEY.activated, 'true');
  storage.set(REFERRAL_KEY.used, code);
  storage.del(REFERRAL_KEY.incoming);
}

export function clearActivation() {
  storage.del(REFERRAL_KEY.activated);
  storage.del(REFERRAL_KEY.used);
}

export function setIncomingCode(code) {
  storage.set(REFERRAL_KEY.incoming, code);
}

// --- the activation waiting to be sent ------------------------------------------

// { wallet, code, raw, ownCode, network, referrerWallet, createdAt }, or null.
export function readPendingActivation() {
  const value = readParsed(REFERRAL_KEY.pending);
  return isRecord(value) ? value : null;
}

export function storePendingActivation(pending) {
  writeJson(REFERRAL_KEY.pending, pending);
}

export function dropPendingActivation() {
  storage.del(REFERRAL_KEY.pending);
}

// --- the referral list from the server ---------------------------------------------

export function readMembers() {
  const value = readParsed(REFERRAL_KEY.members);
  return Array.isArray(value) ? value : [];
}

export function storeMembers(list) {
  writeJson(REFERRAL_KEY.members, Array.isArray(list) ? list : []);
}
