// The signed on-chain transfer: the text the wallet signs, and the send form.
// One transfer is in flight at a time. A transfer whose answer was lost,
// unreadable or too late may have been applied: it is held as unconfirmed,
// and the next press of Send first learns from the account's nonce whether
// it was, so that a lost answer never turns into a second payment.
import {
  amountField, apiUrl, countField, errorCode, fetchJson, jsonPost, MAX_VELT, newRequestId, numberOr, record,
  WAITED_REQUEST_TIMEOUT_MS,
} from '../webapi/api.js';
import { showBusy } from '../view/busy.js';
import { askChoice } from '../view/dialogs.js';
import { registerFeature } from '../core/features.js';
import { runHook } from '../core/hooks.js';
import { toast } from '../view/toasts.js';
import { isDesktopMode } from '../core/host.js';
import { syncLedgerAccount } from '../webapi/ledger.js';
import { serializeLedgerPayload } from '../webapi/ledger-text.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { transferConfirmed } from '../core/money.js';
import { NETWORKS, state } from '../core/state.js';
import { NodeWallet } from '../wallet.js';
import { showFieldError } from '../view/field-errors.js';
import { groupedVelt } from '../core/format.js';
import { composeKey, storage, storeFlushed } from '../core/store.js';

const byId = (id) => document.getElementById(id);
const network = () => state.network || 'testnet';
const waited = { timeoutMs: WAITED_REQUEST_TIMEOUT_MS };

const TRANSFER_MESSAGES = {
  INSUFFICIENT_FUNDS: 'Insufficient on-chain balance',
  NONCE_MISMATCH: 'Account nonce is out of date, try again',
};
const NOT_CONFIRMED = 'On-chain transfer not confirmed yet. Press Send to check it before sending again.';
const OUTCOME_UNKNOWN = new Set(['API_UNREACHABLE', 'API_TIMEOUT', 'MALFORMED_ANSWER']);

let sending = false;

// The transfer sent whose outcome is not known, kept in the host's store
// (per wallet and network) from before it is sent until an answer or the
// account's nonce settles it, so that neither a reload nor a crash forgets
// it: { nonce, submission, recipient, amount, available }.
const unconfirmedKey = () => composeKey('transfer_unconfirmed', network(), state.address);

function unconfirmedHere() {
  if (!state.address) return null;
  let kept;
  try {
    kept = JSON.parse(storage.get(unconfirmedKey()) ?? 'null');
  } catch {
    return null;
  }
  if (!kept || typeof kept !== 'object' || !Number.isInteger(kept.nonce) || !kept.submission) return null;
  return { ...kept, address: state.address, network: network() };
}

const forgetUnconfirmed = (address, sentOn) => storage.del(composeKey('transfer_unconfirmed', sentOn, address));

// Kept before the transfer goes out; false when the store refused it (the
// failure is told), and then nothing is sent.
async function keepUnconfirmed(held) {
  const text = JSON.stringify(held);
  storage.set(unconfirmedKey(), text);
  await storeFlushed();
  return storage.get(unconfirmedKey()) === text;
}

export async function sendVELT() {
  const recipient = String(byId('sendAddress')?.value ?? '').trim();
  const amountText = String(byId('sendAmount')?.value ?? '').trim();
  const amount = amountText === '' ? NaN : Number(amountText);
  if (recipient.length < 8) {
    showFieldError(byId('sendAddress'), 'Recipient: enter a wallet address of at least 8 characters');
    return toast('Enter a valid recipient address', 'error');
  }
  if (!Number.isFinite(amount) || amount <= 0 || amount > MAX_VELT) {
    showFieldError(byId('sendAmount'), amount > MAX_VELT ? `Amount: at most ${MAX_VELT.toLocaleString('en-US')} VELT` : 'Amount: enter an amount of VELT above 0');
    return toast('Enter a valid amount', 'error');
  }
  if (!isDesktopMode()) return toast('On-chain transfers are available in the desktop application', 'error');
  if (sending) return toast('A transfer is already being sent', 'info');
  sending = true;
  const idle = showBusy(byId('sendVeltBtn'), 'Sending…');
  try {
    await send(recipient, amount);
  } catch (err) {
    console.error('On-chain transfer failed', err);
    const code = errorCode(err);
    if (unconfirmedHere()) {
      runtimeLog(`On-chain transfer not confirmed: ${code}`);
      toast(NOT_CONFIRMED, 'error');
    } else {
      const reason = TRANSFER_MESSAGES[code] ?? 'Unable to submit on-chain transfer';
      toast(reason, 'error');
      runHook('notify:transfer', { confirmed: false, reason });
    }
  } finally {
    sending = false;
    idle();
  }
  return undefined;
}

async function send(recipient, amount) {
  const pending = unconfirmedHere();
  const account = record(await syncLedgerAccount({ ...waited, applyBalance: !pending }));
  const nonce = countField(account, 'nonce', 0);
  if (pending) {
    if (nonce >= pending.nonce) return settle(pending, account);
    forgetUnconfirmed(pending.address, pending.network);
    runtimeLog('The unconfirmed on-chain transfer was not applied');
  }
  const available = amountField(account, 'balance', null) ?? numberOr(state.balance, 0);
  if (amount > available) {
    showFieldError(byId('sendAmount'), `Amount: more than your on-chain balance of ${groupedVelt(available, 6)}`);
    return toast('Insufficient on-chain balance', 'error');
  }
  if (!(await reviewed(recipient, amount, available))) {
    runtimeLog('Transfer cancelled before it was signed');
    return undefined;
  }
  const payload = {
    from: state.address,
    to: recipient,
    amount,
    nonce: nonce + 1,
    timestamp: Date.now(),
    memo: 'desktop_send',
    network: network(),
  };
  const [signature, publicKey] = await Promise.all([
    NodeWallet.sign(serializeLedgerPayload(payload)),
    NodeWallet.getPublicKey(),
  ]);
  const submission = { action: 'submit', ...payload, signature, publicKey, requestId: newRequestId() };
  const sent = { recipient, amount, available, address: state.address, network: network() };
  if (!(await keepUnconfirmed({ nonce: payload.nonce, submission, recipient, amount, available }))) {
    return toast('The transfer was not sent: it could not be recorded first', 'error');
  }
  let accepted;
  try {
    accepted = readAccepted(await fetchJson(apiUrl('/api/ledger'), { ...jsonPost(submission), ...waited }), sent);
  } catch (err) {
    // Refused by the network: nothing was paid. Otherwise it stays held.
    if (!OUTCOME_UNKNOWN.has(errorCode(err))) forgetUnconfirmed(sent.address, sent.network);
    throw err;
  }
  forgetUnconfirmed(sent.address, sent.network);
  await confirmTransfer(accepted, sent);
  return undefined;
}

// What is about to be signed, in full, for the person to confirm: a
// transfer cannot be taken back.
function reviewed(recipient, amount, available) {
  return askChoice({
    title: 'Review Transfer',
    message: 'Check the recipient and the amount. A transfer cannot be undone.',
    details: [
      ['To', recipient],
      ['Amount', groupedVelt(amount, 6)],
      ['Network', NETWORKS[network()]?.label ?? network()],
      ['Balance after', groupedVelt(available - amount, 6)],
    ],
    confirmLabel: 'Send',
  });
}

// The account's nonce has reached the unconfirmed transfer's: it was
// applied. Sent again under its request id, the network answers it as the
// first time (with its id); a network that cannot is answered from the account.
async function settle(pending, account) {
  let accepted;
  try {
    accepted = readAccepted(await fetchJson(apiUrl('/api/ledger'), { ...jsonPost(pending.submission), ...waited }), pending);
  } catch (err) {
    console.warn('The applied transfer could not be fetched again', err);
    accepted = { balance: amountField(account, 'balance', null) ?? pending.available - pending.amount, txId: null };
  }
  forgetUnconfirmed(pending.address, pending.network);
  await confirmTransfer(accepted, pending);
}

// The network's acceptance, read in full before anything changes.
function readAccepted(answer, { amount, available }) {
  const body = record(answer);
  const txId = record(body.tx).txId;
  return {
    balance: amountField(record(body.account), 'balance', available - amount),
    txId: typeof txId === 'string' || typeof txId === 'number' ? String(txId) : null,
  };
}

// The network accepted the transfer: from here nothing is reported as its failure.
async function confirmTransfer({ balance, txId }, { recipient, amount, address, network: sentOn }) {
  // Written to the book it was sent from, open or not.
  await transferConfirmed({ recipient, amount, txId, balance }, { network: sentOn, address });
  runtimeLog(txId ? `Submitted on-chain transfer ${txId}` : 'Submitted on-chain transfer');
  for (const field of [byId('sendAddress'), byId('sendAmount')]) if (field) field.value = '';
  render();
  toast('On-chain transfer confirmed', 'success');
  runHook('notify:transfer', { confirmed: true, amount });
}

registerFeature({ actions: { sendVELT }, facilities: { serializeLedgerPayload } });
