// Accounts (balance and nonce per address and network) and signed transfers.
import crypto from 'node:crypto';

import { readAddress, readInteger, readNetwork, readNumber, readText } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { earlierAnswer, readRequestId, rememberAnswer } from './requests.mjs';
import { checkSignedTransfer } from './transfer_text.mjs';

// Balances are kept in whole billionths of a VELT, so that sums and
// comparisons are exact; answers carry VELT.
const NANOS_PER_VELT = 1e9;

export const toNanos = (velt) => Math.round(velt * NANOS_PER_VELT);

const account = (net, address) => (net.accounts[address] ??= { balanceNanos: 0, nonce: 0 });

export function accountAnswer(net, address) {
  const { balanceNanos, nonce } = net.accounts[address] ?? { balanceNanos: 0, nonce: 0 };
  return { address, balance: balanceNanos / NANOS_PER_VELT, nonce };
}

export function credit(net, address, nanos) {
  account(net, address).balanceNanos += nanos;
}

export function getAccount({ query, store }) {
  const address = readAddress(query, 'address');
  return { account: accountAnswer(store.state.networks[readNetwork(query)], address) };
}

// The checks run in the order a sender can mend them: the request's form,
// the signature and key, the nonce, then the funds.
export function submitTransfer({ body, store, now }) {
  // Members that go into the signed text are kept as sent.
  const payload = {
    from: readText(body, 'from', { max: 64, trim: false }),
    to: readText(body, 'to', { max: 64, trim: false }),
    amount: readNumber(body, 'amount'),
    nonce: readInteger(body, 'nonce'),
    timestamp: readNumber(body, 'timestamp'),
    memo: readText(body, 'memo', { fallback: '', max: 256, trim: false }),
    network: readNetwork(body),
  };
  const signature = readText(body, 'signature', { max: 128 });
  // Not part of the signed text: it names the sending, not the transfer.
  const requestId = readRequestId(body);
  const publicKey = readText(body, 'publicKey', { max: 64 });
  const from = readAddress(body, 'from');
  const to = readAddress(body, 'to');
  const nanos = toNanos(payload.amount);
  if (!(nanos > 0)) refuse(400, 'INVALID_AMOUNT', 'the amount must be above 0');

  const checked = checkSignedTransfer(payload, signature, publicKey);
  if (checked.error === 'INVALID_PUBLIC_KEY') refuse(400, checked.error, 'the public key is not 32 bytes in Base64');
  if (checked.error === 'INVALID_SIGNATURE') refuse(401, checked.error, 'the signature does not verify for this transfer and key');
  if (checked.error) refuse(403, checked.error, 'the public key does not belong to the sender address');

  const txId = '0x' + crypto.createHash('sha256').update(checked.text).digest('hex');
  return store.update((state) => {
    const net = state.networks[payload.network];
    // A repeat of a transfer done is answered as the first time, not refused for its spent nonce.
    const earlier = earlierAnswer(net, requestId, `submit:${txId}`);
    if (earlier) return earlier;
    const sender = account(net, from);
    if (payload.nonce !== sender.nonce + 1)
      refuse(409, 'NONCE_MISMATCH', `the next nonce of ${from} is ${sender.nonce + 1}`, { expectedNonce: sender.nonce + 1 });
    if (!Number.isSafeInteger(nanos) || nanos > sender.balanceNanos) refuse(422, 'INSUFFICIENT_FUNDS', `${from} cannot cover ${payload.amount} VELT`);
    sender.balanceNanos -= nanos;
    sender.nonce = payload.nonce;
    credit(net, to, nanos);
    const tx = {
      txId,
      from,
      to,
      amount: payload.amount,
      nonce: payload.nonce,
      timestamp: payload.timestamp,
      memo: payload.memo,
      network: payload.network,
      acceptedAt: now,
    };
    net.transactions.push(tx);
    return rememberAnswer(net, requestId, `submit:${txId}`, { account: accountAnswer(net, from), tx });
  });
}
