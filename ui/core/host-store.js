// The page store as the desktop host keeps it (one database in the data
// folder): the host hands every page the whole store before its scripts run,
// so reads stay synchronous; writes go to the host in order, one batch at a
// time, and every other open page hears of them.
//
// Ordering: the host numbers its versions. A page knows, for each key, the
// version of the value it holds; what another page wrote is taken only when
// it is newer. While this page has a write of a key on its way, that key
// shows this page's value; another page's value heard meanwhile is kept
// aside and taken only if the host's answer shows it came later.
import { failureText } from './host.js';

const SNAPSHOT = '__VELTRANE_STORE__';

// A JSON list's text with items (JSON texts) appended, as the host puts it
// together; null when the text is no list.
// Only the ends of the text are looked at: a long ledger is not copied to
// find them.
const BLANK = new Set([' ', '\t', '\n', '\r']);
export function appendText(text, items) {
  let open = 0;
  while (open < text.length && BLANK.has(text[open])) open += 1;
  let close = text.length - 1;
  while (close > open && BLANK.has(text[close])) close -= 1;
  if (close <= open || text[open] !== '[' || text[close] !== ']') return null;
  if (items.length === 0) return text;
  let inner = open + 1;
  while (inner < close && BLANK.has(text[inner])) inner += 1;
  return `${text.slice(0, close)}${inner === close ? '' : ','}${items.join(',')}]`;
}

// What a batch does to one key: { value } (text, or null: removed) or
// { items } (appended to the list the key holds).
function merged(before, after) {
  if (!before || !('items' in after)) return after;
  if ('items' in before) return { items: [...before.items, ...after.items] };
  return { value: appendText(before.value ?? '[]', after.items) ?? before.value };
}
const CHANGED_EVENT = 'store:changed';

export function openHostStore(bridge, localStore) {
  const snapshot = globalThis[SNAPSHOT];
  if (!bridge || !snapshot || typeof snapshot !== 'object') return null;
  const invoke = (command, args, options) => bridge.core.invoke(command, args, options);
  const page = crypto.randomUUID();
  const cache = new Map();
  const keyVersion = new Map();
  let floor = 0; // the version every key's value is known at, unless keyVersion says more
  let nextSeq = 1;
  const queue = []; // batches not yet sent: { kind: 'write', changes: Map } | { kind: 'clear' } | { kind: 'import', entries }
  let inFlight = null;
  const heardMeanwhile = new Map(); // key -> { version, value } heard while this page's write of it was on its way
  const rereadAfterAnswer = new Set(); // lists another page appended to while this page's change of them was on its way
  const reading = new Map(); // key being read again -> the newest version heard of it meanwhile
  const changeListeners = [];
  const failureListeners = [];
  let idleWaiters = [];
  const unavailable = typeof snapshot.error === 'string' ? snapshot.error : null;

  if (!unavailable) {
    floor = Number(snapshot.version) || 0;
    for (const [key, value] of Object.entries(snapshot.entries || {})) if (typeof value === 'string') cache.set(key, value);
  }

  const versionOf = (key) => Math.max(floor, keyVersion.get(key) ?? 0);
  const unsent = () => (inFlight ? [inFlight, ...queue] : queue);
  const pendingKeys = () => {
    const keys = new Set();
    for (const batch of unsent()) {
      if (batch.kind === 'write') for (const key of batch.changes.keys()) keys.add(key);
      if (batch.kind === 'update' && !batch.done) for (const key of [batch.key, ...(batch.changes?.keys() ?? [])]) keys.add(key);
      if (batch.kind === 'import') for (const key of Object.keys(batch.entries)) keys.add(key);
    }
    return keys;
  };

  function tellChange(key, value) {
    for (const listener of changeListeners) {
      try {
        listener(key, value);
      } catch (err) {
        console.error(err);
      }
    }
  }

  // A failure is told once until a write succeeds again (a full disk would
  // otherwise be told at every tick).
  let lastFailure = null;
  function tellFailure(err) {
    const text = err?.message ?? String(err);
    if (text === lastFailure) return;
    lastFailure = text;
    if (failureListeners.length === 0) console.error('The page store could not be saved', err);
    for (const listener of failureListeners) listener(err);
  }

  // The host's value of a key (null: absent), told when it differs from the one held.
  function hold(key, value) {
    const before = cache.get(key);
    if (value === null) cache.delete(key);
    else cache.set(key, value);
    if (before !== (value ?? undefined)) tellChange(key, value ?? undefined);
  }

  function take(key, value, version) {
    if (version <= versionOf(key)) return;
    keyVersion.set(key, version);
    hold(key, value);
  }

  function heard(news) {
    if (!news || typeof news !== 'object' || news.page === page) return;
    const version = Number(news.version);
    if (!Number.isFinite(version)) return;
    const mine = pendingKeys();
    if (news.cleared === true) {
      for (const key of [...cache.keys()]) {
        if (mine.has(key)) heardMeanwhile.set(key, { version, value: null });
        else take(key, null, version);
      }
      floor = Math.max(floor, version);
      return;
    }
    for (const change of Array.isArray(news.changes) ? news.changes : []) {
      if (!change || typeof change.key !== 'string') continue;
      if (reading.has(change.key)) {
        reading.set(change.key, Math.max(reading.get(change.key), version));
        continue;
      }
      if (typeof change.append === 'string') {
        // Appended by another page: on top of what this page holds when this
        // page holds the list as it was just before. Otherwise (this page's
        // own change of the list came between, or is on its way) the list
        // is read again, at once or once the host has answered.
        const text = appendText(cache.get(change.key) ?? '[]', [change.append]);
        if (mine.has(change.key)) rereadAfterAnswer.add(change.key);
        else if (text === null || version <= versionOf(change.key)) reread([change.key]);
        else take(change.key, text, version);
        continue;
      }
      const value = typeof change.value === 'string' ? change.value : null;
      if (mine.has(change.key)) {
        const kept = heardMeanwhile.get(change.key);
        if (!kept || kept.version < version) heardMeanwhile.set(change.key, { version, value });
      } else {
        take(change.key, value, version);
      }
    }
  }

  // What this page wrote is at `version` now; what another page wrote of
  // the same keys meanwhile is taken when it came later.
  function settled(keys, version) {
    const mine = pendingKeys();
    const again = keys.filter((key) => rereadAfterAnswer.has(key) && !mine.has(key));
    for (const key of again) rereadAfterAnswer.delete(key);
    if (again.length > 0) reread(again);
    for (const key of keys) {
      keyVersion.set(key, Math.max(versionOf(key), version));
      if (mine.has(key)) continue;
      const kept = heardMeanwhile.get(key);
      heardMeanwhile.delete(key);
      if (kept && kept.version > version) take(key, kept.value, kept.version);
    }
  }

  // Keys read again as the host holds them now; one this page has a change
  // of on its way by then is read again after that change's answer.
  // While a key is read again, what is heard of it waits; heard of later
  // than the answer, it is read once more.
  async function reread(keys) {
    keys = keys.filter((key) => !reading.has(key));
    if (keys.length === 0) return;
    for (const key of keys) reading.set(key, 0);
    let fresh;
    try {
      fresh = await invoke('store_read', { keys });
    } catch (err) {
      console.error('The page store could not be read again', err);
    }
    const heardWhileReading = new Map(keys.map((key) => [key, reading.get(key)]));
    for (const key of keys) reading.delete(key);
    const version = Number(fresh?.version);
    if (!fresh || typeof fresh.entries !== 'object' || !Number.isFinite(version)) return;
    const later = keys.filter((key) => heardWhileReading.get(key) > version);
    if (later.length > 0) queueMicrotask(() => reread(later));
    const mine = pendingKeys();
    for (const key of keys) {
      if (mine.has(key)) {
        rereadAfterAnswer.add(key);
        continue;
      }
      keyVersion.set(key, version);
      hold(key, typeof fresh.entries[key] === 'string' ? fresh.entries[key] : null);
    }
  }

  // After a refused write the page shows what the host holds again.
  async function resync() {
    // A clear on its way is newer than anything the host would answer.
    if (unsent().some((b) => b.kind === 'clear')) return;
    let fresh;
    try {
      fresh = await invoke('store_snapshot', { since: floor });
    } catch (err) {
      console.error('The page store could not be read again', err);
      return;
    }
    if (!fresh || typeof fresh !== 'object' || !fresh.entries || unsent().some((b) => b.kind === 'clear')) return;
    const mine = pendingKeys();
    const version = Number(fresh.version) || 0;
    const keys = new Set([...cache.keys(), ...Object.keys(fresh.entries)]);
    for (const key of keys) {
      if (mine.has(key)) continue;
      keyVersion.delete(key);
      hold(key, typeof fresh.entries[key] === 'string' ? fresh.entries[key] : null);
    }
    floor = Math.max(floor, version);
  }

  function changesOf(changes) {
    return [...changes].flatMap(([key, change]) =>
      ('items' in change ? change.items.map((item) => ({ key, append: item })) : [{ key, value: change.value }]));
  }

  // A batch to the host; the version its answer gives.
  async function send(batch) {
    const [command, args] = {
      write: () => ['store_write', { page, seq: batch.seq, changes: changesOf(batch.changes) }],
      clear: () => ['store_clear', { page }],
      import: () => ['store_import', { page, entries: batch.entries }],
    }[batch.kind]();
    const answer = await invoke(command, args);
    return Number(answer?.version) || 0;
  }

  const STALE = 'STORE_STALE';
  const MAX_TRIES = 20;

  // The changes an update's computation asks for, as a batch's changes.
  function updateChanges(key, out) {
    const changes = new Map([[key, { value: out.value }]]);
    for (const change of out.also ?? []) {
      const next = typeof change.append === 'string' ? { items: [change.append] } : { value: change.value ?? null };
      changes.set(change.key, merged(changes.get(change.key), next));
    }
    return changes;
  }

  // Keys a batch still waiting in the queue changes: the page's copy holds
  // that batch's value already.
  const queuedKeys = () => {
    const keys = new Set();
    for (const batch of queue) {
      if (batch.kind === 'write') for (const key of batch.changes.keys()) keys.add(key);
      if (batch.kind === 'import') for (const key of Object.keys(batch.entries)) keys.add(key);
    }
    return keys;
  };

  // The page's copy once the host has kept the changes (or, without a store,
  // in their place). A key a later write in the queue changes keeps that
  // value; a list with a later append is read again once that is answered.
  function holdOwn(changes) {
    const later = queuedKeys();
    for (const [key, change] of changes) {
      if (later.has(key)) {
        if ('items' in change) rereadAfterAnswer.add(key);
        continue;
      }
      const value = 'items' in change ? appendText(cache.get(key) ?? '[]', change.items) : change.value;
      if (value === null || value === undefined) cache.delete(key);
      else cache.set(key, value);
    }
  }

  // Without a store: computed on what the page holds, kept in the page only.
  function updateHeld(batch) {
    try {
      const out = batch.compute((key) => cache.get(key));
      if (out) holdOwn(updateChanges(batch.key, out));
      batch.resolve(out?.result);
    } catch (err) {
      batch.reject(err);
    }
  }

  // Keys read again now, as the host holds them (another page changed them):
  // the page's copy takes them, but for keys a later write in the queue
  // changes. Answers the host's values (null: absent).
  async function readNow(keys) {
    const fresh = await invoke('store_read', { keys });
    const version = Number(fresh?.version);
    if (!fresh || typeof fresh.entries !== 'object' || !Number.isFinite(version)) throw new Error('STORE_UNAVAILABLE');
    const later = queuedKeys();
    const values = new Map();
    for (const key of keys) {
      const value = typeof fresh.entries[key] === 'string' ? fresh.entries[key] : null;
      values.set(key, value);
      if (later.has(key)) continue;
      keyVersion.set(key, Math.max(versionOf(key), version));
      hold(key, value);
      const kept = heardMeanwhile.get(key);
      if (kept && kept.version <= version) heardMeanwhile.delete(key);
    }
    return values;
  }

  // An update is computed on the values the page holds when its turn comes,
  // and kept by the host only while those values are still the stored ones;
  // when another page changed one first, it is read again and the update
  // computed again on it. A page never writes back a copy it read earlier.
  async function runUpdate(batch) {
    // Whatever its end, what was heard of the keys it touched meanwhile is
    // then taken (or read again), as after a write's answer.
    const touched = new Set([batch.key]);
    let version = 0;
    try {
      version = await attemptUpdate(batch, touched);
    } finally {
      batch.done = true;
      settled([...touched], version);
    }
  }

  // The update's attempts; the version its write was kept at (0: none was).
  async function attemptUpdate(batch, touched) {
    let known = new Map(); // the host's values, read after a refusal
    for (let tries = 1; ; tries += 1) {
      const read = new Map();
      const get = (key) => {
        if (!read.has(key)) read.set(key, known.has(key) ? known.get(key) : cache.get(key) ?? null);
        return read.get(key) ?? undefined;
      };
      let out;
      try {
        get(batch.key);
        out = batch.compute(get);
      } catch (err) {
        batch.reject(err);
        return 0;
      }
      if (!out) {
        batch.resolve(undefined);
        return 0;
      }
      batch.changes = updateChanges(batch.key, out);
      for (const key of batch.changes.keys()) touched.add(key);
      const expect = [...read].map(([key, value]) => ({ key, value }));
      let answer;
      try {
        answer = await invoke('store_write', { page, seq: nextSeq++, changes: changesOf(batch.changes), expect });
      } catch (err) {
        batch.changes = null;
        let cause = err;
        if (failureText(err) === STALE && tries < MAX_TRIES) {
          try {
            known = await readNow([...read.keys()]);
            continue;
          } catch (readErr) {
            cause = readErr;
          }
        }
        const failure = typeof cause === 'string' ? new Error(cause) : cause;
        tellFailure(failure);
        batch.reject(failure);
        await resync();
        return 0;
      }
      lastFailure = null;
      holdOwn(batch.changes);
      batch.resolve(out.result);
      return Number(answer?.version) || 0;
    }
  }

  async function drain() {
    // Without a store the page works on what it holds, and says so once.
    if (unavailable) {
      for (const batch of queue.splice(0)) if (batch.kind === 'update') updateHeld(batch);
    }
    while (!inFlight && queue.length > 0) {
      inFlight = queue.shift();
      if (inFlight.kind === 'update') {
        await runUpdate(inFlight);
        inFlight = null;
        continue;
      }
      if (inFlight.kind === 'write') inFlight.seq = nextSeq++;
      let version;
      try {
        version = await send(inFlight);
      } catch (err) {
        const failed = inFlight;
        inFlight = null;
        tellFailure(typeof err === 'string' ? new Error(err) : err);
        if (failed.kind !== 'import') await resync();
        continue;
      }
      const done = inFlight;
      inFlight = null;
      lastFailure = null;
      if (done.kind === 'write') settled([...done.changes.keys()], version);
      else if (done.kind === 'clear') floor = Math.max(floor, version);
      else if (typeof done.after === 'function') done.after();
    }
    if (!inFlight && queue.length === 0) {
      const waiting = idleWaiters;
      idleWaiters = [];
      for (const resolve of waiting) resolve();
    }
  }

  let drainScheduled = false;
  function scheduleDrain() {
    if (drainScheduled) return;
    drainScheduled = true;
    queueMicrotask(() => {
      drainScheduled = false;
      drain();
    });
  }

  function enqueueChange(key, change) {
    const last = queue[queue.length - 1];
    if (last && last.kind === 'write') {
      const before = last.changes.get(key);
      last.changes.delete(key); // the newest change of a key goes last
      last.changes.set(key, merged(before, change));
    } else {
      queue.push({ kind: 'write', changes: new Map([[key, change]]) });
    }
    scheduleDrain();
  }

  // What the window kept in its own storage before the host kept the store
  // is taken in once: keys the host holds keep their values, and the
  // window's copies go once the host has them.
  function importWindowStorage() {
    if (unavailable || snapshot.imported !== false || bridge.shell !== 'window' || !localStore) return;
    const entries = {};
    for (let i = 0; i < localStore.length; i += 1) {
      const key = localStore.key(i);
      if (key !== null) entries[key] = localStore.getItem(key);
    }
    const keys = Object.keys(entries);
    for (const key of keys) if (!cache.has(key)) cache.set(key, entries[key]);
    queue.unshift({
      kind: 'import',
      entries,
      after: () => {
        for (const key of keys) localStore.removeItem(key);
      },
    });
    scheduleDrain();
  }

  // A page that closes with writes on their way sends them once more, as
  // one write: the host drops the first if it arrives late.
  function sendWhatIsLeft() {
    const batches = (inFlight ? [inFlight, ...queue] : queue).filter((b) => b.kind === 'write');
    if (batches.length === 0) return;
    const changes = new Map();
    for (const batch of batches) for (const [key, change] of batch.changes) changes.set(key, merged(changes.get(key), change));
    const seq = nextSeq++;
    invoke('store_write', { page, seq, changes: changesOf(changes) }, { keepalive: true }).catch(() => {});
  }

  // Once the news reaches this page, what was written between serving it and
  // then (another page's last write as it closed) is read once.
  bridge.event.listen(CHANGED_EVENT, (e) => heard(e.payload)).then(
    () => (unavailable ? undefined : resync()),
    (err) => console.error(err),
  );
  if (typeof addEventListener === 'function') addEventListener('pagehide', sendWhatIsLeft);
  if (unavailable) queueMicrotask(() => tellFailure(new Error(unavailable)));
  importWindowStorage();

  return {
    get(key) {
      return cache.get(key);
    },
    set(key, value) {
      const text = String(value);
      if (cache.get(key) === text) return; // the render pass writes the same values again and again
      cache.set(key, text);
      enqueueChange(key, { value: text });
    },
    del(key) {
      if (!cache.has(key)) return;
      cache.delete(key);
      enqueueChange(key, { value: null });
    },
    // One item (JSON text) appended to the list under key: the host keeps it
    // as a row of its own, so an append costs the same however long the list.
    append(key, item) {
      const text = appendText(cache.get(key) ?? '[]', [item]);
      if (text === null) throw new TypeError(`The stored list ${key} is not a list`);
      cache.set(key, text);
      enqueueChange(key, { items: [item] });
    },
    // A change computed on the values it reads (get(key)), kept only while
    // no other page has changed them: compute(get) answers null (nothing to
    // change) or { value (the key's new text), also: [{ key, value } |
    // { key, append }], result }. Resolves with the result once kept.
    update(key, compute) {
      return new Promise((resolve, reject) => {
        queue.push({ kind: 'update', key, compute, resolve, reject });
        scheduleDrain();
      });
    },
    clear() {
      cache.clear();
      for (const batch of queue.splice(0)) if (batch.kind === 'update') batch.resolve(undefined);
      queue.push({ kind: 'clear' });
      scheduleDrain();
    },
    keys() {
      return [...cache.keys()];
    },
    // Resolves once every write made so far has been answered.
    flushed() {
      if (!inFlight && queue.length === 0) return Promise.resolve();
      return new Promise((resolve) => idleWaiters.push(resolve));
    },
    onChange(listener) {
      changeListeners.push(listener);
    },
    onFailure(listener) {
      failureListeners.push(listener);
    },
    unavailable,
  };
}
