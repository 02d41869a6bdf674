// NodeWallet: the one wallet object of every page. Each call goes to one of
// two halves with the same interface, chosen at that call: in desktop mode
// the host wallet (every operation through the host's wallet commands, no
// secret key in the page), in web mode the web wallet (a page-made secret
// kept encrypted under the PIN).
import { registerFeature } from './core/features.js';
import { isDesktopMode } from './core/host.js';
import { runHook } from './core/hooks.js';
import { storage as store } from './core/store.js';
import { hostWallet } from './wallet/wallet-host.js';
import { WALLET_KEY as KEY, closeVault, openVault, showVaultLocked } from './wallet/wallet-vault.js';
import { webWallet } from './wallet/wallet-web.js';

export {
  DOMAIN, WEB_WORDS, decryptPayload, deriveWebKeys, encryptPayload, makeWebPhrase, normaliseSecret, sha256Hex,
  webSignature,
} from './wallet/wallet-web.js';

const half = () => (isDesktopMode() ? hostWallet : webWallet);

// A recovery secret as typed, or a record carrying one.
function pickSecret(data) {
  if (data && typeof data === 'object') return data.privateKey ?? data.mnemonic ?? data;
  return data;
}

export const NodeWallet = {
  async create(pin) {
    return half().create(pin);
  },

  async unlock(pin) {
    return half().unlock(pin);
  },

  async recover(data, pin) {
    return half().recover(pickSecret(data), pin);
  },

  import(data, pin) {
    return NodeWallet.recover(data, pin);
  },

  async exists() {
    return half().exists();
  },

  // What is wrong with a recovery phrase before it is used:
  // {problem: "none" | "unknown_word" | "word_count" | "checksum" | ..., position, words}.
  async checkPhrase(phrase) {
    return half().checkPhrase(phrase);
  },

  getAddress() {
    return store.get(KEY.address) ?? null;
  },

  get() {
    return { address: NodeWallet.getAddress() };
  },

  async getPublicKey() {
    return half().getPublicKey();
  },

  async sign(message) {
    return half().sign(message);
  },

  async exportMnemonic(pin) {
    return half().exportMnemonic(pin);
  },

  // The stored wallet under a new PIN; the current PIN must open it.
  async changePin(currentPin, newPin) {
    return half().changePin(currentPin, newPin);
  },

  lock() {
    half().lock();
    closeVault();
  },

  unlockVault() {
    openVault();
  },
};

// A page load with a stored node id runs the hook 'wallet:page-load' with the
// node id and the wallet address, for the modules that announce the node to
// the network registry. Then the vault shows locked until the PIN is given.
if (typeof window !== 'undefined') {
  window.addEventListener('load', async () => {
    const nodeId = store.get('node_id');
    if (nodeId) runHook('wallet:page-load', nodeId, NodeWallet.getAddress());
    try {
      if ((await NodeWallet.exists()) && !store.get(KEY.unlocked)) showVaultLocked(true);
    } catch (err) {
      console.error('Wallet check at load failed', err);
    }
  });
}

registerFeature({ facilities: { NodeWallet } });

export default NodeWallet;
