// What both halves of the page wallet share: their entries in the page store,
// and the vault — the unlocked flag there and the page's vault-locked class.
import { storage } from '../core/store.js';

export const WALLET_KEY = Object.freeze({
  secret: 'wallet_browser_secret',
  type: 'wallet_secret_type',
  mnemonic: 'wallet_mnemonic',
  address: 'wallet_address',
  unlocked: 'wallet_unlocked',
});

export function showVaultLocked(locked) {
  if (typeof document !== 'undefined' && document.body) document.body.classList.toggle('vault-locked', locked);
}

export function openVault() {
  storage.set(WALLET_KEY.unlocked, '1');
  showVaultLocked(false);
}

export function closeVault() {
  storage.del(WALLET_KEY.unlocked);
  showVaultLocked(true);
}
