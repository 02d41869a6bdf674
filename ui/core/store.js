// The page store and its conventions: numbers as decimal text, flags as
// "true"/"false", lists and records as JSON, per-wallet and per-network
// variants joined with "::".
//
// On the desktop the host keeps the store (ui/core/host-store.js): a browser
// origin is neither private nor stable, so nothing of the wallet, its money
// or its ledger is kept there. A page opened without the host (web mode)
// keeps it in the browser's local storage.
import { openHostStore } from './host-store.js';
import { pageBridge } from './host.js';
import { reportUiError } from './report.js';

const localStore = () => globalThis.localStorage;
const bridge = pageBridge();
const hostStore = openHostStore(bridge, bridge ? localStore() : null);

// What a refused write tells the person; the page shows the host's values again.
const FAILURE_TEXT = {
  STORE_DISK_FULL: 'the disk is full. Free some space and try again',
  STORE_DAMAGED: 'the records file (pages.sqlite3 in the data folder) is damaged; it is kept as it is',
  STORE_UNAVAILABLE: 'the records file in the data folder cannot be opened',
  STORE_STALE: 'another window kept changing the same figures. Try again',
};
hostStore?.onFailure((err) => reportUiError('Not saved', FAILURE_TEXT[err?.message] ?? err));

export const storage = {
  get(key) {
    if (hostStore) return hostStore.get(key);
    const value = localStore().getItem(key);
    return value === null ? undefined : value;
  },
  set(key, value) {
    if (hostStore) hostStore.set(key, value);
    else localStore().setItem(key, String(value));
  },
  del(key) {
    if (hostStore) hostStore.del(key);
    else localStore().removeItem(key);
  },
  keys() {
    return hostStore ? hostStore.keys() : Object.keys(localStore());
  },
  // Appends one item to the JSON list under key (absent: an empty list);
  // stored text that is no list throws and is left as it is.
  append(key, item) {
    const text = JSON.stringify(item);
    if (hostStore) {
      hostStore.append(key, text);
      return;
    }
    const list = readJson(key, []);
    if (!Array.isArray(list)) throw new TypeError(`The stored list ${key} is not a list`);
    list.push(item);
    localStore().setItem(key, JSON.stringify(list));
  },
  // A change computed on the values it reads, never written back over what
  // another page changed meanwhile (the host computes it again on the new
  // values): compute(get) answers null (no change) or { value (the key's new
  // text), also: [{ key, value } | { key, append: item as JSON text }],
  // result }. Resolves with the result once kept.
  update(key, compute) {
    if (hostStore) return hostStore.update(key, compute);
    try {
      const out = compute((k) => storage.get(k));
      if (out) {
        // All texts are made before any is kept: a damaged list keeps everything as it was.
        const texts = new Map([[key, out.value]]);
        for (const change of out.also ?? []) {
          if (typeof change.append !== 'string') {
            texts.set(change.key, change.value ?? null);
            continue;
          }
          const list = JSON.parse(texts.get(change.key) ?? storage.get(change.key) ?? '[]');
          if (!Array.isArray(list)) throw new TypeError(`The stored list ${change.key} is not a list`);
          list.push(JSON.parse(change.append));
          texts.set(change.key, JSON.stringify(list));
        }
        for (const [k, text] of texts) {
          if (text === null) localStore().removeItem(k);
          else localStore().setItem(k, String(text));
        }
      }
      return Promise.resolve(out?.result);
    } catch (err) {
      return Promise.reject(err);
    }
  },
  // Every key goes (the account deactivated on this computer).
  clear() {
    if (hostStore) hostStore.clear();
    else localStore().clear();
  },
};

// Resolves once every write made so far is kept (before a reload).
export function storeFlushed() {
  return hostStore ? hostStore.flushed() : Promise.resolve();
}

// Another page's change of a key (or the host's value again after a refused
// write): listener(key, value), value undefined when the key went.
export function onStoreChange(listener) {
  if (hostStore) hostStore.onChange(listener);
  else if (typeof window !== 'undefined') {
    // Another tab's change of local storage.
    window.addEventListener('storage', (event) => {
      if (event.storageArea === localStore() && event.key !== null) listener(event.key, event.newValue ?? undefined);
    });
  }
}

// A write the host refused (a full disk, a damaged store): listener(error).
export function onStoreFailure(listener) {
  if (hostStore) hostStore.onFailure(listener);
}

// A stored text (undefined: absent) as a number, or the fallback when it
// holds none. A stored zero reads back as zero: a spent balance stays spent.
export function numberIn(text, fallback) {
  if (text === undefined || text.trim() === '') return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
}

// The stored number under key, or the fallback.
export function readNumber(key, fallback) {
  return numberIn(storage.get(key), fallback);
}

export function readFlag(key) {
  return storage.get(key) === 'true';
}

// A stored list or record; text that is not JSON throws (and is left as it is).
export function readJson(key, fallback) {
  const text = storage.get(key);
  if (text === undefined) return fallback;
  return JSON.parse(text);
}

// The damaged text told for each key: a list read on every render pass is
// reported once, not every five seconds.
const damageTold = new Map();

// A list the page keeps for itself: an absent key, text that is not JSON and
// JSON that is no list all read as an empty list. Damage is passed to
// `onDamage` (with the reason) the first time that text is found; once the
// key reads well again (absent counts as well) or is written, damage is told
// again, as is different damaged text.
export function readList(key, onDamage) {
  const text = storage.get(key);
  if (text === undefined) {
    damageTold.delete(key);
    return [];
  }
  let reason;
  try {
    const value = JSON.parse(text);
    if (Array.isArray(value)) {
      damageTold.delete(key);
      return value;
    }
    reason = new TypeError('the stored value is not a list');
  } catch (err) {
    reason = err;
  }
  if (damageTold.get(key) !== text) {
    damageTold.set(key, text);
    if (typeof onDamage === 'function') onDamage(reason);
  }
  return [];
}

export function writeJson(key, value) {
  storage.set(key, JSON.stringify(value));
  damageTold.delete(key);
}

export function composeKey(...parts) {
  return parts.join('::');
}

// The page store with local storage's operations, published on the page for
// its tests and tools (and `flushed`, to wait until writes are kept).
export const pageStore = Object.freeze({
  getItem: (key) => storage.get(key) ?? null,
  setItem: (key, value) => storage.set(key, value),
  removeItem: (key) => storage.del(key),
  clear: () => storage.clear(),
  keys: () => storage.keys(),
  flushed: () => storeFlushed(),
});
if (typeof window !== 'undefined' && !Object.prototype.hasOwnProperty.call(window, 'pageStore')) {
  Object.defineProperty(window, 'pageStore', { value: pageStore });
}

// Reloads the page once what it wrote is kept (waiting a few seconds at most).
export async function reloadWhenKept() {
  await Promise.race([storeFlushed(), new Promise((resolve) => setTimeout(resolve, 3000))]);
  window.location.reload();
}
