// The page store (the browser view's local storage) and its conventions:
// numbers as decimal text, flags as "true"/"false", lists and records as
// JSON, per-wallet and per-network variants joined with "::".

export const storage = {
  get(key) {
    const value = localStorage.getItem(key);
    return value === null ? undefined : value;
  },
  set(key, value) {
    localStorage.setItem(key, String(value));
  },
  del(key) {
    localStorage.removeItem(key);
  },
};

// The stored number, or the fallback when the key is absent or holds no
// number. A stored zero reads back as zero: a spent balance stays spent.
export function readNumber(key, fallback) {
  const text = storage.get(key);
  if (text === undefined || text.trim() === '') return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? value : fallback;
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
