// NodeWallet: the one wallet object of every page. In desktop mode every
// operation goes to the host's wallet commands and no secret key exists in
// the page; in web mode a page-made secret is kept encrypted under the PIN.
import { hostInvoke } from './host.js';
import { storage as store } from './store.js';

const KEY = {
  secret: 'wallet_browser_secret',
  type: 'wallet_secret_type',
  mnemonic: 'wallet_mnemonic',
  address: 'wallet_address',
  unlocked: 'wallet_unlocked',
};

// Web-mode derivation prefixes: fixed for the life of the stored web wallets.
export const DOMAIN = Object.freeze({
  key: 'veltrane:key:',
  public: 'veltrane:public:',
  address: 'veltrane:address:',
  sign: 'veltrane:sign:',
});

export const WEB_WORDS = Object.freeze(('amber anchor apple arcade arrow aster atlas aurora bamboo banner beacon berry blaze ' +
  'bloom board breeze cabin cactus canal cannon carbon cedar charm cinder citadel clover coast comet coral crown ' +
  'crystal current daisy delta desert dove drift dune echo ember falcon feather field flare flora forest fossil ' +
  'frost garden glade glimmer globe gold granite grove harbor haven hazel helium hollow horizon iceberg indigo iris ' +
  'jade jasmine jungle kernel kingdom lagoon lantern laurel legend lemon linen lotus lunar maple marble meadow ' +
  'meteor mint mirage monarch morning mosaic mountain nebula nectar needle oasis oak ocean olive onyx orchid origin ' +
  'panda pearl pebble phoenix pine planet plaza polar prairie pulse quartz quest quill raven reef ridge ripple river ' +
  'rocket rose sable saffron sage sail sand scarlet shadow shore signal silk silver sky solstice sparrow spirit ' +
  'spring spruce star stone summit sunset swift terra thunder tidal timber topaz torrent trail tulip union valley ' +
  'velvet venture violet vista voyage willow winter wonder zephyr').split(' '));

const encoder = new TextEncoder();
let unlockedSecret = null;


function bodyClass(name, on) {
  if (typeof document !== 'undefined' && document.body) document.body.classList.toggle(name, on);
}

// --- web-mode pieces ---------------------------------------------------------

export function normaliseSecret(text) {
  return String(text).trim().toLowerCase().replace(/\s+/g, ' ');
}

export async function sha256Hex(text) {
  const digest = await crypto.subtle.digest('SHA-256', encoder.encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

export async function deriveWebKeys(secret) {
  const privateKey = await sha256Hex(DOMAIN.key + normaliseSecret(secret));
  const publicKey = await sha256Hex(DOMAIN.public + privateKey);
  const address = 'vtn_' + (await sha256Hex(DOMAIN.address + privateKey)).slice(0, 40);
  return { privateKey, publicKey, address };
}

export async function webSignature(secret, message) {
  const { privateKey } = await deriveWebKeys(secret);
  return sha256Hex(DOMAIN.sign + privateKey + ':' + message);
}

async function pinKey(pin) {
  const digest = await crypto.subtle.digest('SHA-256', encoder.encode(String(pin)));
  return crypto.subtle.importKey('raw', digest, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

// {"iv":[12 bytes],"data":[ciphertext and tag]} under SHA-256(PIN).
export async function encryptPayload(text, pin) {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, await pinKey(pin), encoder.encode(text));
  return JSON.stringify({ iv: Array.from(iv), data: Array.from(new Uint8Array(data)) });
}

export async function decryptPayload(payload, pin) {
  const { iv, data } = JSON.parse(payload);
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: new Uint8Array(iv) }, await pinKey(pin), new Uint8Array(data));
  return new TextDecoder().decode(plain);
}

export function makeWebPhrase() {
  const picks = crypto.getRandomValues(new Uint32Array(12));
  return Array.from(picks, (n) => WEB_WORDS[n % WEB_WORDS.length]).join(' ');
}

async function webSave(secret, pin, type) {
  const normal = normaliseSecret(secret);
  const { address } = await deriveWebKeys(normal);
  const payload = await encryptPayload(normal, pin);
  store.set(KEY.secret, payload);
  store.set(KEY.type, type);
  if (type === 'mnemonic') store.set(KEY.mnemonic, payload);
  else store.del(KEY.mnemonic);
  store.set(KEY.address, address);
  store.set(KEY.unlocked, '1');
  unlockedSecret = normal;
  return address;
}

function pickSecret(data) {
  if (data && typeof data === 'object') return data.privateKey ?? data.mnemonic ?? data;
  return data;
}

// --- the module --------------------------------------------------------------

export const NodeWallet = {
  async create(pin) {
    const invoke = hostInvoke();
    if (invoke) {
      const [mnemonic, address] = await invoke('wallet_create', {});
      await invoke('wallet_save', { pin });
      store.set(KEY.address, address);
      return { mnemonic, address };
    }
    const mnemonic = makeWebPhrase();
    const address = await webSave(mnemonic, pin, 'mnemonic');
    return { mnemonic, address };
  },

  async unlock(pin) {
    const invoke = hostInvoke();
    if (invoke) {
      const address = await invoke('wallet_load', { pin });
      NodeWallet.unlockVault();
      store.set(KEY.address, address);
      store.set(KEY.unlocked, '1');
      return address;
    }
    const payload = store.get(KEY.secret);
    if (!payload) throw 'NO_WALLET';
    const secret = await decryptPayload(payload, pin);
    const { address } = await deriveWebKeys(secret);
    unlockedSecret = secret;
    NodeWallet.unlockVault();
    store.set(KEY.address, address);
    return address;
  },

  async recover(data, pin) {
    const secret = pickSecret(data);
    const invoke = hostInvoke();
    if (invoke) {
      const address = await invoke('wallet_recover', { mnemonicPhrase: secret, pin });
      store.set(KEY.address, address);
      store.set(KEY.unlocked, '1');
      NodeWallet.unlockVault();
      return address;
    }
    const type = normaliseSecret(secret).split(' ').length >= 12 ? 'mnemonic' : 'privateKey';
    const address = await webSave(secret, pin, type);
    NodeWallet.unlockVault();
    return address;
  },

  import(data, pin) {
    return NodeWallet.recover(data, pin);
  },

  async exists() {
    const invoke = hostInvoke();
    if (invoke) return invoke('wallet_exists', {});
    const payload = store.get(KEY.secret);
    return typeof payload === 'string' && payload.length > 0;
  },

  getAddress() {
    return store.get(KEY.address) ?? null;
  },

  get() {
    return { address: NodeWallet.getAddress() };
  },

  async getPublicKey() {
    const invoke = hostInvoke();
    if (invoke) return invoke('wallet_public_key', {});
    if (!unlockedSecret) throw 'WALLET_LOCKED';
    return (await deriveWebKeys(unlockedSecret)).publicKey;
  },

  async sign(message) {
    const invoke = hostInvoke();
    if (invoke) return invoke('sign_transaction', { message });
    if (!unlockedSecret) throw 'WALLET_LOCKED';
    return webSignature(unlockedSecret, message);
  },

  async exportMnemonic(pin) {
    if (hostInvoke()) {
      const backup = store.get(KEY.mnemonic);
      if (!backup) throw 'NO_BACKUP';
      return decryptPayload(backup, pin);
    }
    if (store.get(KEY.type) !== 'mnemonic') throw 'NO_BACKUP';
    const payload = store.get(KEY.secret);
    if (!payload) throw 'NO_BACKUP';
    return decryptPayload(payload, pin);
  },

  lock() {
    unlockedSecret = null;
    store.del(KEY.unlocked);
    bodyClass('vault-locked', true);
  },

  unlockVault() {
    store.set(KEY.unlocked, '1');
    bodyClass('vault-locked', false);
  },
};

// Later parts (the network registry) hear of the page load here.
const loadListeners = [];
export function onWalletPageLoad(listener) {
  loadListeners.push(listener);
}

if (typeof window !== 'undefined') {
  window.NodeWallet = NodeWallet;
  window.addEventListener('load', async () => {
    const nodeId = store.get('node_id');
    if (nodeId) for (const listener of loadListeners) listener(nodeId, NodeWallet.getAddress());
    try {
      if ((await NodeWallet.exists()) && !store.get(KEY.unlocked)) bodyClass('vault-locked', true);
    } catch (err) {
      console.error('Wallet check at load failed', err);
    }
  });
}

export default NodeWallet;
