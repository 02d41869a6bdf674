// What the wallet signs for a transfer, and the API base's written form:
// texts the network rebuilds or compares exactly.

// Compact JSON with exactly these members in this order; numbers in the
// shortest form that reads back as the same value (what JSON.stringify writes).
export function serializeLedgerPayload(payload) {
  const address = (value) => String(value ?? '').trim().toLowerCase();
  return JSON.stringify({
    from: address(payload.from),
    to: address(payload.to),
    amount: Number(payload.amount),
    nonce: Number(payload.nonce),
    timestamp: Number(payload.timestamp),
    memo: payload.memo == null ? '' : String(payload.memo),
    network: payload.network || 'testnet',
  });
}

// Surrounding blanks and every trailing "/" removed.
export function normalizeApiBase(value) {
  return String(value ?? '').trim().replace(/\/+$/, '');
}
