// The host wallet, for the pages inside the desktop host: every operation is
// one of the host's wallet commands, and no secret key exists in the page.
import { callHost as host } from '../core/host.js';
import { storage as store } from '../core/store.js';
import { WALLET_KEY as KEY, openVault } from './wallet-vault.js';
import { decryptPayload } from './wallet-web.js';

export const hostWallet = {
  async create(pin) {
    const [mnemonic, address] = await host('wallet_create', {});
    await host('wallet_save', { pin });
    store.set(KEY.address, address);
    return { mnemonic, address };
  },

  async unlock(pin) {
    const address = await host('wallet_load', { pin });
    openVault();
    store.set(KEY.address, address);
    return address;
  },

  async recover(secret, pin) {
    const address = await host('wallet_recover', { mnemonicPhrase: secret, pin });
    store.set(KEY.address, address);
    openVault();
    return address;
  },

  exists() {
    return host('wallet_exists', {});
  },

  checkPhrase(phrase) {
    return host('wallet_check_phrase', { mnemonicPhrase: phrase });
  },

  getPublicKey() {
    return host('wallet_public_key', {});
  },

  sign(message) {
    return host('sign_transaction', { message });
  },

  // The phrase backup the page keeps, in the web wallet's payload format.
  async exportMnemonic(pin) {
    const backup = store.get(KEY.mnemonic);
    if (!backup) throw 'NO_BACKUP';
    return decryptPayload(backup, pin);
  },

  // The host opens its keystore with the current PIN and writes it again
  // under the new one; a wrong current PIN fails the load and changes nothing.
  async changePin(currentPin, newPin) {
    const address = await host('wallet_load', { pin: currentPin });
    await host('wallet_save', { pin: newPin });
    return address;
  },

  // The host keeps its wallet loaded; the page holds nothing to forget.
  lock() {},
};
