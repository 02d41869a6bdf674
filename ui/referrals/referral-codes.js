// Referral codes as people type and paste them: a bare code, a referral
// link, a link's query alone, or a wallet address. Pure: no page, no store.

export const MAX_CODE_LENGTH = 32;
export const MIN_CODE_LENGTH = 4;

const CODE_PARAM = /[?&](?:ref|code)=([^&#]*)/i;
const WALLET_PARAM = /[?&](?:wallet|address|owner)=([^&#]*)/i;
const ADDRESS = /^0x[0-9a-f]{40}$/i;

// An absolute URL, or null.
function absoluteUrl(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

// Percent-decoded, or as it stands when it is no valid encoding.
function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The first of the named query parameters the URL carries, or null.
function param(url, ...names) {
  for (const name of names) if (url.searchParams.has(name)) return url.searchParams.get(name);
  return null;
}

// "A"–"Z", "0"–"9", "_" and "-" only, upper case, at most 32 characters; a
// link gives the code of its `ref` (else `code`) parameter.
export function normalizeReferralCode(text) {
  let value = String(text ?? '').trim();
  if (!value) return '';
  const url = absoluteUrl(value);
  const fromUrl = url ? param(url, 'ref', 'code') : null;
  if (fromUrl !== null) {
    value = fromUrl;
  } else {
    const match = CODE_PARAM.exec(value);
    if (match) value = decoded(match[1]);
  }
  return value.trim().toUpperCase().replace(/[^A-Z0-9_-]/g, '').slice(0, MAX_CODE_LENGTH);
}

// { raw, code, wallet }: what an input names. A link or a query may carry the
// referrer's wallet beside the code; a bare address is a wallet too.
export function parseReferralInput(text) {
  const raw = String(text ?? '').trim();
  if (!raw) return { raw: '', code: '', wallet: '' };
  const url = absoluteUrl(raw);
  if (url) {
    return {
      raw,
      code: normalizeReferralCode(param(url, 'ref', 'code') ?? raw),
      wallet: (param(url, 'wallet', 'address', 'owner') ?? '').trim(),
    };
  }
  const codeMatch = CODE_PARAM.exec(raw);
  const walletMatch = WALLET_PARAM.exec(raw);
  if (codeMatch || walletMatch) {
    // Pasted parameters are taken as they stand (undecoded).
    return {
      raw,
      code: codeMatch ? normalizeReferralCode(codeMatch[1]) : '',
      wallet: walletMatch ? walletMatch[1].trim() : '',
    };
  }
  return { raw, code: normalizeReferralCode(raw), wallet: ADDRESS.test(raw) ? raw : '' };
}

export const sameWallet = (a, b) => Boolean(a) && Boolean(b) && String(a).toLowerCase() === String(b).toLowerCase();

// Whether an input points back at its own user: by the wallet it resolves
// to, or by naming the user's own code.
export function isSelfReferral({ code, wallet }, { ownAddress, ownCode }) {
  if (sameWallet(wallet, ownAddress)) return true;
  const own = normalizeReferralCode(ownCode);
  return Boolean(code) && code === own;
}

// The landing page followed by "?ref={code}" and, with an address,
// "&wallet={address}", both form-encoded.
export function buildReferralLink(landingPage, code, address) {
  const query = new URLSearchParams({ ref: code });
  if (address) query.set('wallet', address);
  return `${landingPage}?${query}`;
}
