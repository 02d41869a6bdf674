// The wallet's safekeeping from the settings and the wallet tab: exporting
// the recovery phrase, restoring a wallet from a phrase or key, changing the
// PIN, and locking the wallet.
import { registerFeature } from '../core/features.js';
import { openModal, showSecretDialog, uiConfirm } from '../view/dialogs.js';
import { toast } from '../view/toasts.js';
import { continueIntoApp, pinWaitText, replacementWarning } from '../lock/lock.js';
import { runtimeLog } from '../view/runtime-log.js';
import { hydrate } from '../core/state.js';
import { NodeWallet } from '../wallet.js';
import { failureText, isDesktopMode, isPin } from '../core/host.js';
import { reloadWhenKept } from '../core/store.js';
import { offerKeystoreBackup } from './keystore-backup.js';

const askPin = (title, placeholder) => openModal({ title, placeholder, type: 'password' });

// In desktop mode there is no phrase to export: the keystore backup is
// offered instead, before any PIN is asked.
export async function exportWallet() {
  if (isDesktopMode()) return offerKeystoreBackup();
  const pin = await askPin('Export Recovery Phrase', 'Enter 6-digit PIN');
  if (!pin) return undefined;
  let phrase;
  try {
    phrase = await NodeWallet.exportMnemonic(pin);
  } catch (err) {
    const noPhrase = failureText(err) === 'NO_BACKUP';
    if (!noPhrase) console.error('Wallet export failed', err);
    toast(noPhrase ? 'This wallet does not have an exportable recovery phrase' : 'Wallet export failed', 'error');
    return undefined;
  }
  await showSecretDialog('Recovery Phrase Backup', phrase);
  runtimeLog('Recovery phrase export opened');
  toast('Recovery phrase ready', 'success');
  return undefined;
}

// Blanks inside the secret make it a recovery phrase; one word is a private key.
export const restoreRecord = (secret) => (/\s/.test(secret) ? { mnemonic: secret } : { privateKey: secret });

async function restoreWith(secret, pin) {
  let address;
  try {
    address = await NodeWallet.import(restoreRecord(secret), pin);
  } catch (err) {
    console.error('Wallet restore failed', err);
    toast('Wallet restore failed', 'error');
    return;
  }
  await hydrate(address);
  await continueIntoApp();
  toast('Wallet restored successfully', 'success');
}

export async function restoreWallet() {
  const typed = await openModal({ title: 'Restore Wallet', placeholder: 'Recovery phrase or private key' });
  const secret = String(typed ?? '').trim();
  if (!secret) return;
  const pin = await askPin('New PIN', 'New 6-digit PIN');
  if (!pin) return;
  if (!isPin(pin)) {
    toast('PIN must be exactly 6 digits', 'error');
    return;
  }
  // Restoring replaces the wallet stored on this computer: say which one, and
  // go on only when the participant confirms.
  uiConfirm(replacementWarning(NodeWallet.getAddress()), () => restoreWith(secret, pin));
}

// PINs anyone would try first.
const isWeakPin = (pin) => /^(\d)\1{5}$/.test(pin) || pin === '123456' || pin === '654321';

async function applyPin(current, next) {
  try {
    await NodeWallet.changePin(current, next);
  } catch (err) {
    console.error('PIN change failed', err);
    toast(pinWaitText(err) ?? 'Unable to change PIN for this wallet', 'error');
    return;
  }
  toast('PIN updated successfully', 'success');
}

// The current PIN is checked before anything else is asked; the new one is
// typed twice, must differ from it, and an easily guessed one is only taken
// once the person confirms it.
export async function setPIN() {
  const current = await askPin('Current PIN', 'Current 6-digit PIN');
  if (!current) return;
  try {
    if (!isPin(current)) throw new Error('DECRYPT_FAIL');
    await NodeWallet.unlock(current);
  } catch (err) {
    toast(pinWaitText(err) ?? 'Wrong PIN', 'error');
    return;
  }
  const next = await askPin('New PIN', 'New 6-digit PIN');
  if (!next) return;
  if (!isPin(next)) {
    toast('PIN must be exactly 6 digits', 'error');
    return;
  }
  const again = await askPin('Confirm New PIN', 'Repeat the new 6-digit PIN');
  if (!again) return;
  if (again !== next) {
    toast('PIN mismatch', 'error');
    return;
  }
  if (next === current) {
    toast('The new PIN is the same as the current one', 'error');
    return;
  }
  if (isWeakPin(next)) {
    uiConfirm('This PIN is easy to guess: anyone with this computer could try it first. Use it anyway?', () => applyPin(current, next));
    return;
  }
  await applyPin(current, next);
}

export function logoutSessions() {
  NodeWallet.lock();
  toast('Wallet locked', 'info');
  reloadWhenKept();
}

registerFeature({
  actions: {
    exportWallet, backupWallet: exportWallet, restoreWallet, importWallet: restoreWallet, setPIN, logoutSessions,
  },
});
