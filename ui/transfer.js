// The signed on-chain transfer: the text the wallet signs, and the send form.
import { apiUrl, errorCode, fetchJson, jsonPost, numberField, numberOr, record } from './api.js';
import { registerFeature } from './features.js';
import { toast } from './feedback.js';
import { isDesktopMode } from './host.js';
import { setLedgerAuthoritative, syncLedgerAccount } from './ledger.js';
import { serializeLedgerPayload } from './ledger-text.js';
import { render } from './render.js';
import { runtimeLog } from './runtime-log.js';
import { RewardLedger, state } from './state.js';
import { storage } from './store.js';
import { NodeWallet } from './wallet.js';

const byId = (id) => document.getElementById(id);

const TRANSFER_MESSAGES = {
  INSUFFICIENT_FUNDS: 'Insufficient on-chain balance',
  NONCE_MISMATCH: 'Account nonce is out of date, try again',
};

export async function sendVELT() {
  const recipient = String(byId('sendAddress')?.value ?? '').trim();
  const amountText = String(byId('sendAmount')?.value ?? '').trim();
  const amount = amountText === '' ? NaN : Number(amountText);
  if (recipient.length < 8) return toast('Enter a valid recipient address', 'error');
  if (!Number.isFinite(amount) || amount <= 0) return toast('Enter a valid amount', 'error');
  if (!isDesktopMode()) return toast('On-chain transfers are available in the desktop application', 'error');
  try {
    const account = record(await syncLedgerAccount());
    const available = numberField(account, 'balance', numberOr(state.balance, 0));
    if (amount > available) return toast('Insufficient on-chain balance', 'error');
    const payload = {
      from: state.address,
      to: recipient,
      amount,
      nonce: numberField(account, 'nonce', 0) + 1,
      timestamp: Date.now(),
      memo: 'desktop_send',
      network: state.network || 'testnet',
    };
    const [signature, publicKey] = await Promise.all([
      NodeWallet.sign(serializeLedgerPayload(payload)),
      NodeWallet.getPublicKey(),
    ]);
    const answer = record(await fetchJson(apiUrl('/api/ledger'), jsonPost({ action: 'submit', ...payload, signature, publicKey })));
    confirmTransfer(answer, { recipient, amount, available });
  } catch (err) {
    console.error('On-chain transfer failed', err);
    toast(TRANSFER_MESSAGES[errorCode(err)] ?? 'Unable to submit on-chain transfer', 'error');
  }
  return undefined;
}

// The network accepted the transfer: from here nothing is reported as its failure.
function confirmTransfer(answer, { recipient, amount, available }) {
  setLedgerAuthoritative(true);
  state.balance = numberOr(record(answer.account).balance, available - amount);
  storage.set('balance', state.balance);
  const txId = record(answer.tx).txId;
  const id = typeof txId === 'string' || typeof txId === 'number' ? String(txId) : null;
  try {
    RewardLedger.add({ type: 'transfer', source: recipient, amount: -amount, meta: { direction: 'outbound', txId: id } });
  } catch (err) {
    console.error('The transfer could not be added to the reward ledger', err);
  }
  runtimeLog(id ? `Submitted on-chain transfer ${id}` : 'Submitted on-chain transfer');
  for (const field of [byId('sendAddress'), byId('sendAmount')]) if (field) field.value = '';
  render();
  toast('On-chain transfer confirmed', 'success');
}

registerFeature({ actions: { sendVELT }, facilities: { serializeLedgerPayload } });
