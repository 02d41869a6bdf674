// The web wallet, for the pages outside the desktop host: a page-made secret
// (a twelve-word phrase or a private key) kept in the page store encrypted
// under the PIN; once unlocked it is held in this module's memory only.
import { storage as store } from '../core/store.js';
import { WALLET_KEY as KEY, openVault } from './wallet-vault.js';

// Derivation prefixes: fixed for the life of the stored web wallets.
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

// Stores the secret encrypted under the PIN and keeps it unlocked.
async function save(secret, pin, type) {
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

export const webWallet = {
  async create(pin) {
    const mnemonic = makeWebPhrase();
    const address = await save(mnemonic, pin, 'mnemonic');
    return { mnemonic, address };
  },

  async unlock(pin) {
    const payload = store.get(KEY.secret);
    if (!payload) throw 'NO_WALLET';
    const secret = await decryptPayload(payload, pin);
    const { address } = await deriveWebKeys(secret);
    unlockedSecret = secret;
    openVault();
    store.set(KEY.address, address);
    return address;
  },

  // Twelve words or more are a phrase; anything shorter is a private key.
  async recover(secret, pin) {
    const type = normaliseSecret(secret).split(' ').length >= 12 ? 'mnemonic' : 'privateKey';
    const address = await save(secret, pin, type);
    openVault();
    return address;
  },

  async exists() {
    const payload = store.get(KEY.secret);
    return typeof payload === 'string' && payload.length > 0;
  },

  // Any secret makes a web wallet (a phrase of its words or a private key):
  // there is nothing to check before it is used.
  async checkPhrase() {
    return null;
  },

  async getPublicKey() {
    if (!unlockedSecret) throw 'WALLET_LOCKED';
    return (await deriveWebKeys(unlockedSecret)).publicKey;
  },

  async sign(message) {
    if (!unlockedSecret) throw 'WALLET_LOCKED';
    return webSignature(unlockedSecret, message);
  },

  async exportMnemonic(pin) {
    if (store.get(KEY.type) !== 'mnemonic') throw 'NO_BACKUP';
    const payload = store.get(KEY.secret);
    if (!payload) throw 'NO_BACKUP';
    return decryptPayload(payload, pin);
  },

  // The phrase read with the current PIN is stored again under the new one;
  // a wallet made from a private key has no phrase and keeps its PIN.
  async changePin(currentPin, newPin) {
    const phrase = await webWallet.exportMnemonic(currentPin);
    return save(phrase, newPin, 'mnemonic');
  },

  lock() {
    unlockedSecret = null;
  },
};
