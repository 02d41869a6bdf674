// The text a wallet signs for a transfer, and the check of a signed transfer:
// the one place that says what a page must sign, for the service and for the
// page's own tests.
import crypto from 'node:crypto';

const normalizeAddress = (address) => String(address).trim().toLowerCase();

// Compact JSON with exactly these members in this order. JSON.stringify
// writes numbers in the shortest form that reads back as the same double.
export function signedTransferText({ from, to, amount, nonce, timestamp, memo, network }) {
  return JSON.stringify({
    from: normalizeAddress(from),
    to: normalizeAddress(to),
    amount,
    nonce,
    timestamp,
    memo: memo ?? '',
    network: network || 'testnet',
  });
}

// "0x" and the first 20 bytes of the SHA-256 digest of the public key.
export function addressOfPublicKey(publicKey) {
  return '0x' + crypto.createHash('sha256').update(publicKey).digest('hex').slice(0, 40);
}

const PUBLIC_KEY_TEXT = /^[A-Za-z0-9+/]{43}=$/;
const SIGNATURE_TEXT = /^[A-Za-z0-9+/]{86}==$/;

// Whether `signature` (Base64) is an Ed25519 signature of `message` by
// `publicKey` (Base64 of the 32 key bytes).
export function verifyEd25519(message, signature, publicKey) {
  if (!PUBLIC_KEY_TEXT.test(publicKey) || !SIGNATURE_TEXT.test(signature)) return false;
  try {
    const key = crypto.createPublicKey({
      key: { kty: 'OKP', crv: 'Ed25519', x: Buffer.from(publicKey, 'base64').toString('base64url') },
      format: 'jwk',
    });
    return crypto.verify(null, Buffer.from(message, 'utf8'), key, Buffer.from(signature, 'base64'));
  } catch {
    return false;  // bytes that are no point on the curve
  }
}

// Checks a submitted transfer: the signature over the rebuilt text under the
// given key, and that the key is the sender's. Answers the signed text, or
// the code of the first check that fails.
export function checkSignedTransfer(payload, signature, publicKey) {
  const text = signedTransferText(payload);
  if (typeof publicKey !== 'string' || !PUBLIC_KEY_TEXT.test(publicKey)) return { error: 'INVALID_PUBLIC_KEY' };
  if (typeof signature !== 'string' || !verifyEd25519(text, signature, publicKey)) return { error: 'INVALID_SIGNATURE' };
  if (addressOfPublicKey(Buffer.from(publicKey, 'base64')) !== normalizeAddress(payload.from)) return { error: 'PUBLIC_KEY_MISMATCH' };
  return { text };
}
