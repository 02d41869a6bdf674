// The dashboard's application state, backed by the page store, with change
// watchers; the networks; the reward ledger and the public node snapshot.
import { deployment } from '../deployment.js';
import { registerFeature } from './features.js';
import { reportUiError } from './report.js';
import { bindMoney, openBook } from './money.js';
import { composeKey, onStoreChange, readFlag, readList, readNumber, storage, writeJson } from './store.js';

export const NETWORKS = Object.freeze({
  testnet: Object.freeze({ label: 'Testnet', api: deployment.networks.testnet.api, firebaseRoot: 'testnet' }),
  mainnet: Object.freeze({ label: 'Mainnet', api: deployment.networks.mainnet.api, firebaseRoot: 'mainnet' }),
});

const watchers = new Map();

export function watch(field, callback) {
  if (!watchers.has(field)) watchers.set(field, []);
  watchers.get(field).push(callback);
}

function knownNetwork(key) {
  return Object.prototype.hasOwnProperty.call(NETWORKS, key) ? key : 'testnet';
}

function recordFromStore() {
  return {
    address: '',
    balance: readNumber('balance', 1),
    staked: readNumber('staked', 0),
    storage: readNumber('storage', 0),
    uptime: 0,
    blocks: readNumber('blocks', 0),
    peers: 3,
    veltclickStake: readNumber('veltclick_stake', 0),
    veltclickActive: readFlag('veltclick_active'),
    engagementActive: readFlag('engagement_active'),
    genesisActive: readFlag('genesis_active'),
    networkTestActive: readFlag('network_test_active'),
    genesisRuns: readNumber('genesis_runs', 0),
    networkTestRuns: readNumber('network_test_runs', 0),
    nodeRunning: false,
    storagePaused: false,
    earned: readNumber('earned', 0),
    claimable: readNumber('claimable', 0),
    pendingCredit: 0,
    lastTick: readNumber('node_last_tick', Date.now()),
    storagePath: storage.get('storage_path') ?? '',
    storageUsedBytes: readNumber('storage_used_bytes', 0),
    storageIndexedFiles: readNumber('storage_indexed_files', 0),
    downtimeMinutes: readNumber('node_downtime_minutes', 0),
    faucetRemaining: 3,
    faucetMaxRequests: 3,
    network: 'testnet',
  };
}

// Every assignment to a field runs that field's watchers, changed or not.
function watched(record) {
  return new Proxy(record, {
    set(target, field, value) {
      target[field] = value;
      for (const callback of watchers.get(field) || []) callback(value);
      return true;
    },
  });
}

// One state object for the life of the page: loading refills its record.
const record = recordFromStore();
export const state = watched(record);
bindMoney(state, { ledgerFailure: (err) => reportUiError('Reward ledger', err) });

// Builds the state from the page store (the module load of the dashboard).
// The record is refilled directly, so no watcher runs for these fields.
export function loadState() {
  Object.assign(record, recordFromStore());
  state.network = knownNetwork(storage.get('network'));
  return state;
}

// Fields another page may change while this one is open (the storage
// folder, stakes of the node kinds, counters): read again when it does. The
// money figures follow their book (money.js).
const SHARED_FIELDS = {
  storage: ['storage', () => readNumber('storage', state.address ? 25 : 0)],
  storage_path: ['storagePath', () => storage.get('storage_path') ?? ''],
  storage_used_bytes: ['storageUsedBytes', () => readNumber('storage_used_bytes', 0)],
  storage_indexed_files: ['storageIndexedFiles', () => readNumber('storage_indexed_files', 0)],
  veltclick_stake: ['veltclickStake', () => readNumber('veltclick_stake', 0)],
  genesis_runs: ['genesisRuns', () => readNumber('genesis_runs', 0)],
  network_test_runs: ['networkTestRuns', () => readNumber('network_test_runs', 0)],
};
onStoreChange((key) => {
  const shared = SHARED_FIELDS[key];
  if (!shared) return;
  const [field, read] = shared;
  const value = read();
  if (state[field] !== value) state[field] = value;
});

// The fields that are read again later in the same load.
export function rereadRuntimeFields() {
  state.nodeRunning = readFlag('node_running');
  state.storagePaused = readFlag('storage_paused');
  state.lastTick = readNumber('node_last_tick', Date.now());
  state.peers = readNumber('peers', 3);
}

// Completes the state for an unlocked wallet: its money is its book's on
// the selected network. Resolves once that book is kept and shown.
export function hydrate(address) {
  state.address = address || '';
  const opened = openBook();
  state.storage = readNumber('storage', 25);
  return opened;
}

export function getNetworkConfig() {
  return NETWORKS[knownNetwork(state.network)];
}

// A damaged stored list is told through the one error report, once.
const reportDamage = (key) => (reason) => reportUiError(`Stored list ${key} is unreadable and reads as empty`, reason);

export const RewardLedger = {
  key(address) {
    return composeKey('ledger', address);
  },
  // For showing: a damaged ledger shows as empty.
  get(address) {
    const key = RewardLedger.key(address);
    return readList(key, reportDamage(key));
  },
  // Appending reads strictly: entries are never removed, so a damaged ledger
  // fails the append and is left as it is rather than written over.
  add({ type, source, amount, meta }) {
    if (!state.address) return;
    storage.append(RewardLedger.key(state.address), { id: crypto.randomUUID(), type, source, amount, timestamp: Date.now(), meta: meta || {} });
  },
};

// The public node snapshot is the page's own and rewritten on every render
// pass: a damaged one reads as empty and the next write replaces it.
const PLACEHOLDER_NODE_ID = 'desktop-node';

export const NodeRegistry = {
  all() {
    return readList('public_nodes', reportDamage('public_nodes'));
  },
  upsert(record) {
    const list = NodeRegistry.all();
    const entry = { ...record };
    if (entry.lastSeen === undefined) entry.lastSeen = Date.now();
    const at = list.findIndex((n) => n && n.nodeId === entry.nodeId);
    if (at >= 0) list[at] = { ...list[at], ...entry };
    else list.push(entry);
    // Once this node has its id, the placeholder record written for the same
    // wallet before it had one is not another node: it goes.
    const kept = entry.nodeId === PLACEHOLDER_NODE_ID
      ? list
      : list.filter((n) => !(n && n.nodeId === PLACEHOLDER_NODE_ID && n.address === entry.address));
    writeJson('public_nodes', kept);
  },
};

// The node identity: the engine's once it has made one (it keeps it under
// "node_id"), else a placeholder.
export function nodeIdentity() {
  return storage.get('node_id') || PLACEHOLDER_NODE_ID;
}

export function syncPublicNodeSnapshot() {
  if (!state.address) return;
  NodeRegistry.upsert({
    nodeId: nodeIdentity(),
    address: state.address,
    storage: state.storage,
    stake: state.staked,
    uptime: state.uptime,
    peers: state.peers,
    blocks: state.blocks,
    claimable: state.claimable,
    status: state.nodeRunning ? (state.storagePaused ? 'paused' : 'running') : 'stopped',
    veltclick: !!state.veltclickActive,
    genesis: !!state.genesisActive,
    networkTest: !!state.networkTestActive,
    genesisRuns: state.genesisRuns,
    networkTestRuns: state.networkTestRuns,
    platform: 'desktop',
    network: state.network || 'testnet',
    storagePath: state.storagePath || '',
    usedBytes: state.storageUsedBytes,
    indexedFiles: state.storageIndexedFiles,
    lastSeen: Date.now(),
  });
}

registerFeature({ facilities: { state, hydrate, watch, getNetworkConfig, NETWORKS, RewardLedger, NodeRegistry, openBook } });
