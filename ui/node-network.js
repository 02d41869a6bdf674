// The registry adapter: announces this node to the network when it starts
// (registration with the network's API where the page may call it, then the
// node's record in the registry), keeps the record fresh every 15 seconds
// and claims the pool's pending tasks as they appear. Loaded the first time
// the node is started; the heartbeat and the task watch then run for the
// rest of the page's life, whether the node runs or not, but not while
// another page runs the node's engine (it keeps the record fresh itself).
import { claimTaskSafely, isDatabaseKey, isSubscription, touchNode, watchChildren, writeNode } from './firebase.js';
import { registerFeature } from './core/features.js';
import { isDesktopMode } from './core/host.js';
import { pageOrigin, remoteCallAllowed } from './webapi/remote-call.js';
import { storage } from './core/store.js';
import { EngineLease } from './node/engine-lease.js';

const HEARTBEAT_MS = 15000;

const adapter = {
  nodeId: storage.get('node_id') || null,
  apiBase: '',
  heartbeat: null,
  unwatch: null, // the task watch's subscription, once there is one
};

// --- the node's record --------------------------------------------------------

// The allocated capacity as a number; 0 when missing or not a number.
export function storageGB() {
  const text = storage.get('storage');
  const value = text === undefined || text.trim() === '' ? 0 : Number(text);
  return Number.isFinite(value) ? value : 0;
}

// The full record; without a wallet address it has no `wallet` field.
export function nodeRecord(now = Date.now()) {
  const wallet = storage.get('wallet_address');
  return {
    ...(wallet ? { wallet } : {}),
    storageGB: storageGB(),
    lastSeen: now,
    status: 'online',
  };
}

// --- the node id --------------------------------------------------------------

// The engine's id (it keeps one under "node_id"), or a random one where
// the page has no engine.
function localNodeId() {
  const engine = typeof window !== 'undefined' ? window.Worker : undefined;
  const getNodeId = engine?.NodeIdentity?.getNodeId;
  if (typeof getNodeId === 'function') return getNodeId();
  return crypto.randomUUID();
}

// Registers the node with the network's API and answers the id to keep: the
// one the network gave, or ours when it gave none or refused. A failed
// request or an answer that is not JSON fails the registration.
async function register(nodeId) {
  const response = await fetch(`${adapter.apiBase.replace(/\/$/, '')}/api/node/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      nodeId,
      wallet: storage.get('wallet_address') || null,
      storageGB: storageGB(),
      platform: isDesktopMode() ? 'desktop' : 'web',
      network: storage.get('network') || 'testnet',
    }),
  });
  // A refusal that answers JSON does not end the start: the node keeps its
  // own id and still writes its record, so an outage of the API alone never
  // keeps it out of the registry. Only an answer that is not JSON does.
  const answer = await response.json();
  if (!response.ok) {
    console.warn(`The network refused the node's registration (${response.status}); keeping`, nodeId);
    return nodeId;
  }
  const given = answer !== null && typeof answer === 'object' ? answer.nodeId : undefined;
  if (given === undefined || given === null) return nodeId;
  // The id names the node's entry in the registry: one that could not be a
  // single database key is not taken.
  if (!isDatabaseKey(given)) {
    console.warn('The network gave a node id that cannot be used; keeping', nodeId, given);
    return nodeId;
  }
  return given;
}

// --- the heartbeat and the task watch ----------------------------------------

// The pool may hold thousands of pending tasks: the watch only notes which
// are pending, and the node claims a few at a time, a bounded number per
// heartbeat, so that a large pool never freezes the page or floods the
// database with transactions.
const CLAIMS_PER_BEAT = 8;
const CLAIMS_AT_ONCE = 2;

const pending = new Set(); // pending tasks seen in the pool, oldest first
const claiming = new Set(); // tasks this node's claim is under way for
let budget = CLAIMS_PER_BEAT; // claims left until the next heartbeat
let claimPassQueued = false;

function claimSome() {
  claimPassQueued = false;
  if (!adapter.nodeId || EngineLease.following()) return;
  for (const taskId of pending) {
    if (budget <= 0 || claiming.size >= CLAIMS_AT_ONCE) return;
    if (claiming.has(taskId)) continue;
    pending.delete(taskId);
    claiming.add(taskId);
    budget -= 1;
    claimTaskSafely(taskId, adapter.nodeId)
      .then((outcome) => {
        // The database was away: the task waits for a later pass. A claim
        // that ran is settled by the change it made (or another node's).
        if (outcome === null) pending.add(taskId);
      })
      .finally(() => {
        claiming.delete(taskId);
        queueClaimPass();
      });
  }
}

function queueClaimPass() {
  if (claimPassQueued) return;
  claimPassQueued = true;
  setTimeout(claimSome, 0);
}

// One task of the pool as it is now: a pending record waits for a claim;
// any other entry (another status, missing fields, not a record at all, or
// removed) is passed over.
function onTask(taskId, task) {
  if (task !== null && typeof task === 'object' && task.status === 'pending') {
    pending.add(taskId);
    queueClaimPass();
  } else {
    pending.delete(taskId);
  }
}

// A watch that found the database away is tried again at the next heartbeat.
let watching = null;
function watchTasks() {
  if (adapter.unwatch || watching) return watching;
  watching = watchChildren('tasks', onTask)
    .then((unsubscribe) => {
      if (isSubscription(unsubscribe)) adapter.unwatch = unsubscribe;
    })
    .finally(() => {
      watching = null;
    });
  return watching;
}

function beat() {
  if (EngineLease.following()) return;
  if (adapter.nodeId) touchNode(adapter.nodeId);
  watchTasks();
  budget = CLAIMS_PER_BEAT;
  queueClaimPass();
}

// --- the adapter --------------------------------------------------------------

export const NetworkAdapter = {
  async start(apiBase) {
    adapter.apiBase = typeof apiBase === 'string' && apiBase !== '' ? apiBase : pageOrigin() ?? '';
    if (!remoteCallAllowed(adapter.apiBase)) {
      if (!adapter.nodeId) adapter.nodeId = localNodeId();
    } else {
      adapter.nodeId ||= localNodeId();
      // A registration that failed or did not answer JSON ends the start
      // here: no record, no heartbeat.
      adapter.nodeId = await register(adapter.nodeId);
    }
    storage.set('node_id', adapter.nodeId);
    writeNode(adapter.nodeId, nodeRecord());
    if (adapter.heartbeat === null) {
      adapter.heartbeat = setInterval(beat, HEARTBEAT_MS);
      watchTasks();
    }
  },
};

registerFeature({ facilities: { NetworkAdapter } });

export default NetworkAdapter;
