// The lock screen: create a wallet under a 6-digit PIN and back up its
// phrase, unlock on the PIN pad, recover from the phrase, log out; then the
// one routing step into the application.
import { registerFeature } from '../core/features.js';
import { askChoice, uiConfirm } from '../view/dialogs.js';
import { clearFieldError, showFieldError } from '../view/field-errors.js';
import { forgetPhraseCheck, startPhraseCheck } from './phrase-check.js';
import { toast } from '../view/toasts.js';
import { callHost, isDesktopMode, isPin } from '../core/host.js';
import { closeBook } from '../core/money.js';
import { hydrate, state } from '../core/state.js';
import { reloadWhenKept, storage } from '../core/store.js';
import { NodeWallet } from '../wallet.js';

const byId = (id) => document.getElementById(id);
const digitsOnly = (text) => String(text ?? '').replace(/\D/g, '');

// Set by the dashboard: where routing goes once a wallet is open.
const routes = { startOnboarding: null, showTourWelcome: null, startDashboard: null };
export function setRoutes(r) {
  Object.assign(routes, r);
}

let pendingWallet = null; // { address, pin, words } between creation and the checked backup

export function installPinFields() {
  for (const id of ['newPin', 'confirmPin', 'recoverPin']) {
    const field = byId(id);
    field?.addEventListener('input', () => {
      const clean = digitsOnly(field.value).slice(0, 6);
      if (field.value !== clean) field.value = clean;
    });
  }
  installPinPad();
}

function pinBoxes() {
  return Array.from(document.querySelectorAll('#pinPad .pin-box'));
}

function rebuildLoginPin() {
  const pin = pinBoxes().map((b) => b.value).join('');
  byId('loginPin').value = pin;
  return pin;
}

function installPinPad() {
  const boxes = pinBoxes();
  boxes.forEach((box, i) => {
    box.addEventListener('input', () => {
      const digit = (box.value.match(/\d/) || [''])[0];
      box.value = digit;
      if (digit && boxes[i + 1]) boxes[i + 1].focus();
      const pin = rebuildLoginPin();
      if (pin.length === 6 && boxes.every((b) => b.value !== '')) onUnlockWallet();
    });
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Backspace' && box.value === '' && boxes[i - 1]) {
        event.preventDefault();
        boxes[i - 1].focus();
      } else if (event.key === 'Enter') {
        event.preventDefault();
        onUnlockWallet();
      }
    });
  });
}

function clearPinPad() {
  const boxes = pinBoxes();
  for (const b of boxes) b.value = '';
  byId('loginPin').value = '';
  boxes[0]?.focus();
}

function display(id, shown) {
  const el = byId(id);
  if (el) el.style.display = shown ? 'block' : 'none';
}

export async function createWallet() {
  const pin = digitsOnly(byId('newPin').value);
  const again = digitsOnly(byId('confirmPin').value);
  if (!isPin(pin)) return toast('PIN must be exactly 6 digits', 'error');
  if (pin !== again) return toast('PIN mismatch', 'error');
  let created;
  try {
    created = await NodeWallet.create(pin);
  } catch (err) {
    console.error('Wallet creation failed', err);
    return toast('Wallet creation failed', 'error');
  }
  showBackupScreen(created.mnemonic, created.address, pin);
}

export function showBackupScreen(phrase, address, pin) {
  const words = String(phrase).split(' ');
  pendingWallet = { address, pin, words };
  forgetPhraseCheck();
  display('createAccount', false);
  display('backupScreen', true);
  const box = byId('mnemonicWords');
  box.replaceChildren();
  words.forEach((word, i) => {
    const tile = document.createElement('div');
    tile.className = 'word-tile';
    tile.textContent = `${i + 1}. ${word}`;
    box.appendChild(tile);
  });
}

// "I have written it down": three of the words are asked back before the
// wallet counts as backed up; "Back" shows the words again.
export function confirmBackup() {
  if (!pendingWallet || !byId('phraseCheck')?.hidden) return;
  startPhraseCheck(pendingWallet.words, finishBackup);
}

async function finishBackup() {
  if (!pendingWallet) return;
  const { address } = pendingWallet;
  pendingWallet = null;
  try {
    storage.set('wallet_unlocked', '1');
    NodeWallet.unlockVault();
    display('backupScreen', false);
    byId('mnemonicWords').replaceChildren();
    await hydrate(address);
    await continueIntoApp();
    toast('Wallet created successfully', 'success');
  } catch (err) {
    console.error('Continuing after the backup failed', err);
    toast('Wallet was created, but the app could not continue. Please restart the app and unlock with your PIN.', 'error', 5000);
    display('backupScreen', false);
    display('createAccount', false);
    display('login', true);
  }
}

// A PIN the host did not try: after several wrong PINs in a row it makes
// every try wait ("PIN_WAIT_{seconds}"), and the person is told how long;
// a try it could not count on disk is not made at all.
export function pinWaitText(err) {
  const code = typeof err === 'string' ? err : err?.message ?? '';
  if (code === 'PIN_ATTEMPT_NOT_RECORDED') return 'The PIN was not tried: this computer could not record the attempt (is the disk full?). Free some space and try again.';
  const match = /^PIN_WAIT_(\d+)$/.exec(code);
  if (!match) return null;
  const seconds = Number(match[1]);
  const minutes = Math.ceil(seconds / 60);
  const wait = seconds < 60 ? `${seconds} second${seconds === 1 ? '' : 's'}` : `${minutes} minute${minutes === 1 ? '' : 's'}`;
  return `Too many wrong PINs. Try again in ${wait}.`;
}

let unlocking = false;
export async function onUnlockWallet() {
  const pin = String(byId('loginPin').value).trim();
  if (!isPin(pin) || unlocking) return;
  unlocking = true;
  let address;
  try {
    address = await NodeWallet.unlock(pin);
  } catch (err) {
    clearPinPad();
    toast(pinWaitText(err) ?? 'Wrong PIN', 'error');
    return;
  } finally {
    unlocking = false;
  }
  // Past the unlock, a failure is no wrong PIN: it goes to the global report.
  await hydrate(address);
  display('auth', false);
  await continueIntoApp();
}

export function showRecovery() {
  byId('pinRecovery')?.classList.toggle('hidden');
}

// "Restore from recovery phrase" on the unlock card: the recovery card, open,
// with the phrase field focused.
export function openRecovery() {
  byId('pinRecovery')?.classList.remove('hidden');
  byId('recoverKey')?.focus();
}

const PHRASE_LENGTHS = '12, 15, 18, 21 or 24';

// What the host found wrong with a phrase, said about the phrase field;
// null when the phrase is one. The host never answers the words themselves:
// the unknown one is named from the field.
export function phraseProblemText(check, typedWords) {
  switch (check?.problem) {
    case 'none':
      return null;
    case 'unknown_word': {
      const word = typedWords[check.position - 1] ?? '';
      return `Recovery phrase: word ${check.position}, "${word}", is not a recovery phrase word`;
    }
    case 'word_count':
      return `Recovery phrase: it has ${check.words} word${check.words === 1 ? '' : 's'}; a phrase has ${PHRASE_LENGTHS}`;
    case 'checksum':
      return 'Recovery phrase: checksum does not match. Check the words and their order';
    default:
      return 'Recovery phrase: it cannot be read';
  }
}

// The phrase as the word list spells it: lower case, single spaces.
const phraseWords = (text) => text.toLowerCase().split(/\s+/).filter(Boolean);

export async function onRecoverWallet() {
  const field = byId('recoverKey');
  clearFieldError(field);
  const typed = String(field.value).trim();
  const pin = digitsOnly(byId('recoverPin').value);
  if (!typed) return toast('Private key required', 'error');
  let phrase = typed;
  const check = await NodeWallet.checkPhrase(typed.toLowerCase()).catch((err) => {
    console.warn('The phrase could not be checked before recovery', err);
    return null;
  });
  if (check) {
    phrase = phraseWords(typed).join(' ');
    const problem = phraseProblemText(check, phraseWords(typed));
    if (problem) {
      showFieldError(field, problem);
      field.focus();
      return undefined;
    }
  }
  if (!isPin(pin)) return toast('PIN must be exactly 6 digits', 'error');
  let exists = false;
  try {
    exists = await NodeWallet.exists();
  } catch (err) {
    console.error('Wallet check before recovery failed:', err);
  }
  if (!exists) return recoverWallet(phrase, pin);
  // The phrase of the wallet already here: recovering keeps it and sets its
  // new PIN. Another phrase replaces the wallet on this computer: say which
  // one. Either way, go on only when the participant confirms.
  const here = NodeWallet.getAddress();
  if (here && typeof check?.address === 'string' && check.address.toLowerCase() === here.toLowerCase()) {
    uiConfirm(sameWalletNotice(here), () => recoverWallet(phrase, pin, { sameWallet: true }));
    return undefined;
  }
  uiConfirm(replacementWarning(here), () => recoverWallet(phrase, pin));
  return undefined;
}

export const sameWalletNotice = (address) =>
  `This phrase is the wallet already on this computer (${address}). Recovering keeps it and only sets its new PIN.`;

export function replacementWarning(address) {
  const which = address ? `a wallet (${address})` : 'a wallet';
  const kept = isDesktopMode()
    ? 'A backup of its keystore is kept in the application\'s data folder.'
    : 'Without its own recovery phrase it cannot be opened again.';
  return `This computer already has ${which}. Recovering replaces it with the wallet of this phrase. ${kept}`;
}

async function recoverWallet(phrase, pin, { sameWallet = false } = {}) {
  let address;
  try {
    address = await NodeWallet.import(phrase, pin);
  } catch (err) {
    console.error('Recovery failed:', err);
    return toast('Recovery failed', 'error');
  }
  await hydrate(address);
  toast(sameWallet ? 'New PIN set for your wallet' : 'Wallet recovered successfully', 'success');
  await continueIntoApp();
}

export async function continueIntoApp() {
  const address = NodeWallet.getAddress() || '';
  if (storage.get('onboarding_done') !== 'true' && routes.startOnboarding) return routes.startOnboarding();
  if (storage.get('walkthrough_done') !== 'true' && storage.get(`tour_prompt_seen::${address}`) !== 'true' && routes.showTourWelcome)
    return routes.showTourWelcome();
  return routes.startDashboard({ suppressTourPrompt: true, autoStartTour: false });
}

// Logging out stops the node: the host's worker too (and before the page
// goes, so that it does not beat on behind the lock screen). While the node
// runs it asks first, as Quit does.
export async function logout() {
  if (state.nodeRunning && !(await askChoice({ message: 'Log out and stop the node?', confirmLabel: 'Log Out' }))) return;
  closeBook();
  NodeWallet.lock();
  storage.del('node_running');
  storage.del('storage_paused');
  if (isDesktopMode()) {
    const stopped = callHost('node_stop').catch((err) => console.warn('The host did not stop the node', err));
    await Promise.race([stopped, new Promise((resolve) => setTimeout(resolve, 2000))]);
  }
  reloadWhenKept();
}

registerFeature({
  actions: {
    createWallet, unlockWallet: onUnlockWallet, unlock: onUnlockWallet, recoverWallet: onRecoverWallet, confirmBackup,
    showRecovery, openRecovery, logout,
  },
  facilities: { continueIntoApp },
});
