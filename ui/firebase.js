// The network registry's database: the network's Firebase Realtime Database,
// where every node keeps a record under the selected network's root and
// running nodes claim tasks from a shared pool. One operation per read or
// write. None ever fails to its caller: a database that cannot be reached,
// refuses or does not answer in time gives one console warning and the
// operation's fallback, and the node goes on without it.
//
// The client (the app and database modules of the Firebase web client,
// served by the host like every page file) is loaded and opened on the first
// operation, and that one client serves every later one.
import { deployment } from './deployment.js';

export const UNAVAILABLE = 'Firebase unavailable in desktop session';

// How long an operation waits for the database: first for a connection
// (the client keeps trying to connect in the background), then for the
// database to accept the operation. Writes are only issued while connected,
// so a database that stays away does not pile them up in the client.
const CONNECT_WAIT_MS = 10000;
const ACCEPT_WAIT_MS = 10000;

// The app's own name, so that nothing else on a page can share its client.
const APP_NAME = 'veltrane-registry';

let networkRoot = 'testnet';

export function getNetworkRoot() {
  return networkRoot;
}

export function setNetworkRoot(root) {
  networkRoot = root;
}

// --- the client -----------------------------------------------------------------

let client = null; // { api, db } once the modules are loaded and the database is open
let connected = false;
const connectWaiters = new Set();
let readying = null; // the readiness under way, shared by the operations that wait for it
let transportChosen = false;

function endpoint() {
  const url = deployment?.registry?.databaseURL;
  if (typeof url !== 'string' || url === '') throw new Error('The deployment names no registry database');
  return url;
}

async function openClient() {
  if (client) return client;
  const [app, api] = await Promise.all([import('./vendor/firebase-app.js'), import('./vendor/firebase-database.js')]);
  // The client's long-polling fallback loads scripts from the database's
  // host, which the pages' security policy refuses: websockets only.
  if (!transportChosen) {
    api.forceWebSockets();
    transportChosen = true;
  }
  const db = api.getDatabase(app.initializeApp({ databaseURL: endpoint() }, APP_NAME));
  api.onValue(api.ref(db, '.info/connected'), (snapshot) => {
    connected = snapshot.val() === true;
    if (!connected) return;
    for (const wake of connectWaiters) wake();
    connectWaiters.clear();
  });
  client = { api, db };
  return client;
}

function untilConnected() {
  if (connected) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const wake = () => {
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(() => {
      connectWaiters.delete(wake);
      reject(new Error(`The registry database did not answer within ${CONNECT_WAIT_MS / 1000} s`));
    }, CONNECT_WAIT_MS);
    connectWaiters.add(wake);
  });
}

// The client, opened and connected. Operations that arrive while this is
// under way wait for the same attempt; a failed attempt is forgotten, so the
// next operation tries again.
function ready() {
  if (client && connected) return Promise.resolve(client);
  if (!readying) {
    readying = openClient()
      .then(async (opened) => {
        await untilConnected();
        return opened;
      })
      .finally(() => {
        readying = null;
      });
  }
  return readying;
}

function accepted(promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`The registry database did not accept within ${ACCEPT_WAIT_MS / 1000} s`)), ACCEPT_WAIT_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A node or task id names one entry: a text the database takes as a single
// key. Anything else (a "/" would reach another path) is refused.
export function isDatabaseKey(value) {
  // Control characters are what the pattern looks for.
  // eslint-disable-next-line no-control-regex
  return typeof value === 'string' && value.length > 0 && value.length <= 512 && !/[./#$[\]\u0000-\u001f\u007f]/.test(value);
}

function key(value, what) {
  if (!isDatabaseKey(value)) throw new TypeError(`${what} ${JSON.stringify(value)} is not a database key`);
  return value;
}

// Every operation: its path (settled when it is called, before anything is
// sent), the ready client, the action and the database's acceptance. Any
// failure is the one warning and the fallback.
async function operate(pathOf, action, fallback = null) {
  try {
    const path = pathOf();
    const { api, db } = await ready();
    return await accepted(action(api, api.ref(db, path)));
  } catch (err) {
    console.warn(UNAVAILABLE, err);
    return fallback;
  }
}

function nodePath(nodeId) {
  const root = networkRoot;
  return () => `${root}/nodes/${key(nodeId, 'The node id')}`;
}

// --- operations -------------------------------------------------------------------

// Replaces the node's whole record.
export async function writeNode(nodeId, data) {
  await operate(nodePath(nodeId), (api, at) => api.set(at, data));
}

// Merges the fields into the node's record; a field given as null is removed.
export async function updateNode(nodeId, data) {
  await operate(nodePath(nodeId), (api, at) => api.update(at, data));
}

export async function touchNode(nodeId) {
  await operate(nodePath(nodeId), (api, at) => api.update(at, { lastSeen: Date.now(), status: 'online' }));
}

// The claim as the database runs it on the task's current value (again
// whenever another writer got in first): nothing there stays nothing (a
// removed task is never recreated); a task that is not pending is left as
// it is; a pending one becomes this node's.
export function claimedTask(current, nodeId, now = Date.now()) {
  if (current === null || current === undefined) return null;
  if (typeof current !== 'object' || Array.isArray(current) || current.status !== 'pending') return undefined;
  return { ...current, status: 'assigned', assignedNode: nodeId, claimedAt: now };
}

// The transaction's outcome ({ committed, snapshot }), or null.
export function claimTaskSafely(taskId, nodeId) {
  return operate(
    () => `tasks/${key(taskId, 'The task id')}`,
    (api, at) => api.runTransaction(at, (current) => claimedTask(current, nodeId)),
  );
}

const noSubscription = () => {};

// Subscribes to the value at the path: `onData` gets a snapshot at once and
// after every change. Answers the function that ends the subscription, or
// one that does nothing when there is none.
export function watchCollection(path, onData) {
  const deliver = (snapshot) => {
    try {
      onData(snapshot);
    } catch (err) {
      console.error(`The registry watch on ${path} failed on a value`, err);
    }
  };
  return operate(
    () => path,
    async (api, at) => api.onValue(at, deliver, (err) => console.warn(UNAVAILABLE, err)),
    noSubscription,
  );
}

// Subscribes to the children of the path one by one: `onChild(key, value)`
// for each child there at first and each one added or changed later,
// `onChild(key, null)` for each removed, so a change to one child costs one
// call, not a walk over all of them. Answers the function that ends the
// subscription, or one that does nothing when there is none.
export function watchChildren(path, onChild) {
  const deliver = (removed) => (snapshot) => {
    try {
      onChild(snapshot.key, removed ? null : snapshot.val());
    } catch (err) {
      console.error(`The registry watch on ${path} failed on a value`, err);
    }
  };
  const failed = (err) => console.warn(UNAVAILABLE, err);
  return operate(
    () => path,
    async (api, at) => {
      const ends = [
        api.onChildAdded(at, deliver(false), failed),
        api.onChildChanged(at, deliver(false), failed),
        api.onChildRemoved(at, deliver(true), failed),
      ];
      return () => ends.forEach((end) => end());
    },
    noSubscription,
  );
}

export const isSubscription = (unsubscribe) => typeof unsubscribe === 'function' && unsubscribe !== noSubscription;

export const FirebaseRegistry = {
  getNetworkRoot,
  setNetworkRoot,
  writeNode,
  updateNode,
  touchNode,
  claimTaskSafely,
  watchCollection,
  watchChildren,
};

export default FirebaseRegistry;
