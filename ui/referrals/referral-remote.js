// Referrals with the network: activating a code, sending an activation made
// while the server could not be reached, and reading the wallet's referral
// status. Every request is tried on the API base and then on the network's
// fallback bases while they are unreachable.
import { ApiError, apiUrl, canUseRemoteApi, errorCode, fetchJson, getApiBase, jsonPost, record, rewardTotal } from '../webapi/api.js';
import { deployment } from '../deployment.js';
import { applyBackendRewardDelta } from '../webapi/ledger.js';
import { normalizeApiBase } from '../webapi/ledger-text.js';
import { dropPending, pendingCredit } from '../core/money.js';
import { MIN_CODE_LENGTH, parseReferralInput, sameWallet } from './referral-codes.js';
import {
  clearActivation, dropPendingActivation, findReferrer, isActivated, markActivated, ownReferralCode,
  readPendingActivation, recordReferrers, storeMembers, storeOwnCode, storePendingActivation,
} from './referral-store.js';
import { render } from '../view/render.js';
import { state } from '../core/state.js';
import { calculateReferralReward } from '../core/rewards.js';

const network = () => state.network || 'testnet';
const isOffline = (code) => code === 'API_UNREACHABLE' || code === 'API_DISABLED';
// The server's final word on an activation: sending it again changes nothing.
const REFUSALS = new Set(['INVALID_REFERRAL_CODE', 'SELF_REFERRAL', 'REFERRAL_INPUT_REQUIRED', 'REFERRAL_WALLET_REQUIRED']);
const text = (value) => (typeof value === 'string' ? value : '');
// The referral list a sync keeps and shows.
export const MEMBERS_KEPT = 2000;

// The API base, then the selected network's three fallback bases, each once.
export function referralBases() {
  const fallbacks = deployment.referral?.fallbackBases?.[network()];
  const bases = [getApiBase(), ...(Array.isArray(fallbacks) ? fallbacks : [])].map((b) => normalizeApiBase(b));
  return [...new Set(bases.filter((b) => b !== ''))];
}

// The first answer of a base; a base that is unreachable or may not be used
// passes the request on to the next, any other failure ends the attempt.
export async function onReferralBases(request) {
  let last = null;
  for (const base of referralBases()) {
    try {
      return await request(base);
    } catch (err) {
      if (!isOffline(errorCode(err))) throw err;
      last = err;
    }
  }
  throw last ?? new ApiError('API_UNREACHABLE');
}

const postActivation = (body) =>
  onReferralBases((base) => fetchJson(apiUrl('/api/referral', undefined, base), jsonPost(body)));

// The referee's reward for an activation made without the server: pending
// until the network answers; the server's referral total, once the
// activation reaches it, pays it for good.
function creditLocalReward(code) {
  const { amount } = calculateReferralReward('referee');
  return pendingCredit('referral', `${code}:local`, amount);
}

async function activateLocally(parsed, entered, referrer) {
  storePendingActivation({
    wallet: state.address,
    code: parsed.code,
    raw: entered || parsed.code,
    ownCode: ownReferralCode(state.address),
    network: network(),
    referrerWallet: referrer.wallet,
    createdAt: Date.now(),
  });
  markActivated(parsed.code);
  await creditLocalReward(parsed.code);
  render();
  return { offline: true, activatedCode: parsed.code, referrerWallet: referrer.wallet };
}

// Activates the code an input names. Answers the server's answer, or a
// local result marked `offline` when the server could not be reached but
// the directory knows the referrer's wallet.
async function activate(entered) {
  const parsed = parseReferralInput(entered);
  if (parsed.code.length < MIN_CODE_LENGTH) throw new ApiError('INVALID_REFERRAL_CODE');
  const ownCode = ownReferralCode(state.address);
  let answer;
  try {
    if (!canUseRemoteApi()) throw new ApiError('API_DISABLED');
    answer = await postActivation({ wallet: state.address, code: entered || parsed.code, ownCode, network: network() });
  } catch (err) {
    if (!isOffline(errorCode(err))) throw err;
    const referrer = findReferrer(entered);
    if (!referrer) throw err;
    if (sameWallet(referrer.wallet, state.address)) throw new ApiError('SELF_REFERRAL');
    return activateLocally(parsed, entered, referrer);
  }
  const body = record(answer);
  const summary = record(body.summary);
  const total = rewardTotal(summary.rewards, 'referral');
  markActivated(text(summary.activatedCode) || text(body.activatedCode) || parsed.code);
  dropPendingActivation();
  if (text(summary.ownCode)) storeOwnCode(summary.ownCode, state.address);
  await applyBackendRewardDelta('referral', total, `referral:${parsed.code}`);
  render();
  return answer;
}

export const ReferralActivation = {
  activate,
  isActivated,
};

// Sends the activation made without the server, if there is one.
async function sendPendingActivation() {
  const pending = readPendingActivation();
  if (!pending || !text(pending.wallet) || !text(pending.code)) return;
  await postActivation({
    wallet: pending.wallet,
    code: text(pending.raw) || pending.code,
    ownCode: text(pending.ownCode) || ownReferralCode(state.address),
    network: text(pending.network) || network(),
  });
  dropPendingActivation();
}

// The server's word on this wallet's referrals: its code, the wallets that
// used it, the code it activated and its referral reward total. Answers
// whether the server was asked (false without an address or a usable API).
export async function syncReferralStatus() {
  if (!state.address) return false;
  ownReferralCode(state.address);
  if (!canUseRemoteApi()) return false;
  // An activation the server refuses is dropped, or it would stop every
  // later sync; the server's status below then says what stands.
  try {
    await sendPendingActivation();
  } catch (err) {
    const code = errorCode(err);
    if (REFUSALS.has(code)) {
      console.warn('The server refused the referral activation made offline', code);
      dropPendingActivation();
      await dropPending('referral', 'activation_refused');
    } else if (!isOffline(code)) {
      throw err;
    }
  }
  const query = { wallet: state.address, ownCode: ownReferralCode(state.address), network: network() };
  const answer = record(await onReferralBases((base) => fetchJson(apiUrl('/api/referral', query, base))));
  // Another wallet or network opened meanwhile: the answer is not this book's
  // (that network's next sync credits it to its own).
  if (state.address !== query.wallet || network() !== query.network) return;
  const total = rewardTotal(answer.rewards, 'referral');
  if (text(answer.ownCode)) storeOwnCode(answer.ownCode, state.address);
  // A sync does a bounded amount of work, linear in what it keeps: the
  // first MEMBERS_KEPT referrals, recorded in one write of the directory.
  const all = Array.isArray(answer.referrals) ? answer.referrals : [];
  if (all.length > MEMBERS_KEPT) console.warn(`The referral list holds ${all.length} members; the first ${MEMBERS_KEPT} are kept`);
  const referrals = all.slice(0, MEMBERS_KEPT);
  recordReferrers(referrals.map((entry) => {
    const member = record(entry);
    return { code: text(member.code), wallet: text(member.wallet) };
  }));
  storeMembers(referrals);
  if (text(answer.activatedCode)) markActivated(answer.activatedCode);
  else clearActivation();
  await applyBackendRewardDelta('referral', total, 'backend_referral');
  // With no activation left to send, the server's total says what stands.
  if (!readPendingActivation()) await dropPending('referral');
  return true;
}
