// Referral codes: every wallet owns one code; a wallet may activate one code
// of another wallet, once. The referee earns 0.1 VELT for its activation,
// the referrer 0.2 VELT for each wallet that activated its code.
import crypto from 'node:crypto';

import { readAddress, readNetwork, readText } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { lookup } from './state_file.mjs';

export const REFEREE_REWARD = 0.1;
export const REFERRER_REWARD = 0.2;
const MIN_CODE_LENGTH = 4;

// The code in a typed code or a pasted referral link, as the page reads it.
export function normalizeReferralCode(text) {
  let value = String(text ?? '').trim();
  if (!value) return '';
  let url = null;
  try {
    url = new URL(value);
  } catch {
    // not an address: no code in it
  }
  const param = url && ['ref', 'code'].find((name) => url.searchParams.has(name));
  if (param) {
    value = url.searchParams.get(param);
  } else {
    const match = /[?&](?:ref|code)=([^&#]*)/i.exec(value);
    if (match) {
      try {
        value = decodeURIComponent(match[1]);
      } catch {
        value = match[1];
      }
    }
  }
  return value.trim().toUpperCase().replace(/[^A-Z0-9_-]/g, '').slice(0, 32);
}

// The wallet's code: the one it already owns, else the code its page
// proposes when that is free, else the first free of ever longer prefixes
// of its address.
function ownCode(refs, wallet, proposed) {
  const owned = lookup(refs.ownCodes, wallet);
  if (owned) return owned;
  const digits = wallet.toUpperCase().replace(/^(0X|VTN_)/, '');
  const candidates = [normalizeReferralCode(proposed), wallet.slice(0, 6).toUpperCase()];
  for (let n = 8; n <= 32; n += 2) candidates.push(digits.slice(0, n));
  candidates.push(crypto.createHash('sha256').update(wallet).digest('hex').slice(0, 32).toUpperCase());
  const code = candidates.find((c) => c.length >= MIN_CODE_LENGTH && !Object.hasOwn(refs.owners, c));
  refs.owners[code] = wallet;
  refs.ownCodes[wallet] = code;
  return code;
}

const round6 = (value) => Number(value.toFixed(6));

function summary(refs, wallet) {
  const activation = lookup(refs.activations, wallet);
  const referrals = Object.entries(refs.activations)
    .filter(([, a]) => a.referrer === wallet)
    .map(([referee, a]) => ({ wallet: referee, code: a.code, activatedAt: a.activatedAt }));
  return {
    wallet,
    ownCode: lookup(refs.ownCodes, wallet) ?? null,
    activatedCode: activation?.code ?? null,
    referrals,
    rewards: { referral: round6((activation ? REFEREE_REWARD : 0) + REFERRER_REWARD * referrals.length) },
  };
}

// Reading the status also gives the wallet its code on first contact.
export function referralStatus({ query, store }) {
  const wallet = readAddress(query, 'wallet', { code: 'REFERRAL_WALLET_REQUIRED' });
  const proposed = readText(query, 'ownCode', { fallback: '', max: 64 });
  const network = readNetwork(query);
  const known = lookup(store.state.networks[network].referrals.ownCodes, wallet);
  if (known) return summary(store.state.networks[network].referrals, wallet);
  return store.update((state) => {
    const refs = state.networks[network].referrals;
    ownCode(refs, wallet, proposed);
    return summary(refs, wallet);
  });
}

export function activateReferral({ body, store, now }) {
  const wallet = readAddress(body, 'wallet', { code: 'REFERRAL_WALLET_REQUIRED' });
  const entered = readText(body, 'code', { code: 'REFERRAL_INPUT_REQUIRED', max: 2048 });
  const proposed = readText(body, 'ownCode', { fallback: '', max: 64 });
  const network = readNetwork(body);
  const code = normalizeReferralCode(entered);
  if (code.length < MIN_CODE_LENGTH) refuse(400, 'INVALID_REFERRAL_CODE', `"${code}" is no referral code`);
  return store.update((state) => {
    const refs = state.networks[network].referrals;
    ownCode(refs, wallet, proposed);
    const earlier = lookup(refs.activations, wallet);
    // Sending an activation again (a page's pending one) is answered with
    // what the service holds; a wallet's activation never changes.
    if (!earlier) {
      const referrer = lookup(refs.owners, code);
      if (!referrer) refuse(404, 'INVALID_REFERRAL_CODE', `no wallet owns the code "${code}"`);
      if (referrer === wallet) refuse(400, 'SELF_REFERRAL', 'a wallet cannot activate its own code');
      refs.activations[wallet] = { code, referrer, activatedAt: now };
    }
    const result = summary(refs, wallet);
    return { activatedCode: result.activatedCode, alreadyActivated: Boolean(earlier), summary: result };
  });
}
