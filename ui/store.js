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

export function writeJson(key, value) {
  storage.set(key, JSON.stringify(value));
}

export function composeKey(...parts) {
  return parts.join('::');
}
