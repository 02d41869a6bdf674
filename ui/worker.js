// The node engine: the page side of the participant's node. It keeps the
// node id, counts uptime, blocks, peers and the pending reward every five
// seconds while the node runs, reports the node to the network (heartbeats;
// the host's signed proofs go out through node/proofs.js) and tells the
// host's runtime to start and stop.
//
// While the node runs, every page of the dashboard keeps the engine going,
// but only the page holding the engine lease (node/engine-lease.js) counts,
// reports and accrues; the others show what it writes to the page store.
//
// It is published as `Worker`, in place of the browser's worker constructor:
// the dashboard starts no browser workers, and other modules and pages find
// the engine under that name.
import { P2P } from './p2p.js';
import { registerFeature } from './core/features.js';
import { callHost, isDesktopMode } from './core/host.js';
import { accrueNodeReward } from './core/money.js';
import { calculateNodeReward, calculateReferralReward, calculateTaskReward } from './core/rewards.js';
import { remoteCallAllowed } from './webapi/remote-call.js';
import { onStoreChange, readJson, readNumber, storage, writeJson } from './core/store.js';
import { EngineLease } from './node/engine-lease.js';

const TICK_MS = 5000;
const LOG_EVERY_MS = 30000;
const HEARTBEAT_EVERY_MS = 30000;
const NODE_VERSION = '1.0.0';

const finite = (value, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

// A page event that the dashboard writes into its runtime log.
function log(level, message) {
  if (typeof window === 'undefined' || typeof window.dispatchEvent !== 'function') return;
  window.dispatchEvent(new CustomEvent('node:runtime-log', { detail: { level, message } }));
}

const engine = {
  state: null,
  apiBase: '',
  timer: null,
  run: 0, // counts starts and stops: an answer to a request of an earlier run changes nothing
  lastCounted: null, // the monotonic time running time was last counted up to
};

// Running time is measured on the page's monotonic clock: a wall-clock step,
// or a suspend and resume of the computer, is no running time.
const monotonic = () => performance.now();

const selectedNetwork = () => storage.get('network') || 'testnet';

// --- identity -------------------------------------------------------------

// "node_" and the head of a random version-4 UUID: 8 hexadecimal digits, a
// hyphen, 3 more.
function uuidHead() {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID().slice(0, 12);
  const hex = [...crypto.getRandomValues(new Uint8Array(6))].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 11)}`;
}

export const makeNodeId = () => `node_${uuidHead()}`;

export const NodeIdentity = {
  // Drawn once and kept; an id stored by the registry is kept as it is.
  getNodeId() {
    const stored = storage.get('node_id');
    if (stored !== undefined && stored !== '') return stored;
    const id = makeNodeId();
    storage.set('node_id', id);
    return id;
  },

  snapshot() {
    const s = engine.state ?? {};
    return {
      nodeId: NodeIdentity.getNodeId(),
      address: typeof s.address === 'string' ? s.address : '',
      storage: finite(s.storage),
      stake: finite(s.staked),
      uptime: finite(s.uptime),
      version: NODE_VERSION,
      platform: isDesktopMode() ? 'desktop' : 'web',
      timestamp: Date.now(),
    };
  },
};

// --- contact with the network ------------------------------------------------

// A heartbeat that fails (unreachable, or refused) marks the node offline: it
// keeps running, its host work goes on, and the heartbeat is tried again,
// soon at first and then less often, until the network acknowledges one and
// the node is in touch again. Nothing here ever stops the node.
const RETRY_STEP_MS = 15000;
const RETRY_LONGEST_MS = 45000;

export const NetworkContact = {
  failures: 0,

  // How long after the n-th failure in a row the next heartbeat goes.
  retryAfter(failures) {
    return Math.min(RETRY_STEP_MS * Math.max(1, failures), RETRY_LONGEST_MS);
  },

  failed(reason, now = Date.now()) {
    NetworkContact.failures += 1;
    console.warn('Node error:', reason);
    log('error', String(reason));
    const s = engine.state;
    if (!s) return;
    if (typeof s.networkOfflineSince !== 'number') {
      s.networkOfflineSince = now;
      log('error', 'Network unreachable: the node keeps running and retries');
    }
    s._nextHeartbeat = now + NetworkContact.retryAfter(NetworkContact.failures);
  },

  acknowledged(now = Date.now()) {
    NetworkContact.failures = 0;
    const s = engine.state;
    if (!s) return;
    if (typeof s.networkOfflineSince === 'number') log('info', 'Network reachable again');
    s.networkOfflineSince = null;
    s.networkAckAt = now;
  },
};

// --- the network ------------------------------------------------------------

function postJson(base, path, body) {
  return fetch(`${base}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

// One heartbeat at a time; the network's answer is its acknowledgement. An
// answer that comes after the node stopped (or started again) tells nothing
// of the run under way, whose own heartbeat goes once it is in.
let beating = null; // the run whose heartbeat is on its way
let wanted = false; // a later run's heartbeat waits for it
async function sendHeartbeat() {
  const base = engine.apiBase;
  if (!remoteCallAllowed(base)) return;
  if (beating !== null) {
    if (beating !== engine.run) wanted = true;
    return;
  }
  const run = engine.run;
  beating = run;
  try {
    let response;
    try {
      response = await postJson(base, '/api/node/heartbeat', { ...NodeIdentity.snapshot(), network: selectedNetwork() });
    } catch {
      if (run === engine.run) NetworkContact.failed('Heartbeat failed');
      return;
    }
    if (run !== engine.run) return;
    if (!response.ok) {
      NetworkContact.failed(`Heartbeat refused (HTTP ${response.status})`);
      return;
    }
    NetworkContact.acknowledged();
    log('info', 'Heartbeat sent');
  } finally {
    beating = null;
    if (wanted) {
      wanted = false;
      if (engine.timer !== null) sendHeartbeat();
    }
  }
}

// --- the host ---------------------------------------------------------------

// Commands go to the host one after another, so that a quick stop and start
// reach it in that order. Failures are ignored: the engine ticks regardless.
let hostCommands = Promise.resolve();

function tellHost(command) {
  if (!isDesktopMode()) return;
  hostCommands = hostCommands.then(() => callHost(command)).catch(() => {});
}

// --- the tick ---------------------------------------------------------------

const due = (last, now, every) => typeof last !== 'number' || now - last > every;

function tick() {
  const s = engine.state;
  if (!s || s.nodeRunning !== true || !EngineLease.here()) return;

  // Only time run counts: the elapsed time is the monotonic clock's, so a
  // clock set forward or back, or a night of suspend, adds nothing.
  const now = Date.now();
  const mono = monotonic();
  const elapsed = Math.max(0, (mono - (engine.lastCounted ?? mono)) / 1000);
  engine.lastCounted = mono;
  s.lastTick = now;
  s.uptime = finite(s.uptime) + elapsed / 3600;
  s.blocks = finite(s.blocks) + Math.max(1, Math.floor(elapsed / 5));
  s.peers = Math.max(1, P2P.getPeers().length || finite(s.peers) || 1);
  storage.set('blocks', s.blocks);
  storage.set('peers', s.peers);
  storage.set('node_last_tick', now);

  const reward = calculateNodeReward({
    uptime: s.uptime,
    storage: s.storage,
    staked: s.staked,
    genesisActive: s.genesisActive,
    networkTestActive: s.networkTestActive,
  });
  if (reward) {
    const accrued = (reward.amount * elapsed) / 3600;
    accrueNodeReward(s, accrued);
    if (due(s._lastRewardLog, now, LOG_EVERY_MS)) {
      s._lastRewardLog = now;
      log('info', `Reward pending +${accrued.toFixed(6)} VELT | Claimable ${finite(s.claimable).toFixed(6)} VELT`);
    }
  }

  if (due(s._lastRuntimeLog, now, LOG_EVERY_MS)) {
    s._lastRuntimeLog = now;
    const count = (value) => Math.floor(finite(value));
    log('info', `Runtime ${finite(s.uptime).toFixed(2)}h | Blocks ${count(s.blocks)} | Peers ${count(s.peers)} | Claimable ${finite(s.claimable).toFixed(6)} VELT`);
  }

  // Every 30 s while in touch; after a failure, at the time the retry set.
  if (now >= finite(s._nextHeartbeat) && remoteCallAllowed(engine.apiBase)) {
    s._nextHeartbeat = now + HEARTBEAT_EVERY_MS;
    sendHeartbeat();
  }
  tellContact();
}

// --- the pages that do not run it ------------------------------------------------

// What the engine's page knows of the node's run, for the other pages:
// the uptime, and how the contact with the network stands.
const CONTACT_KEY = 'node_contact';
// A report older than this comes from no engine: none runs.
const REPORT_FRESH_MS = 15000;
// An engine taken over within this long of its last report ran until then
// (a page takes over within 10 s of the last one going).
const HANDOVER_FRESH_MS = 20000;

function tellContact() {
  const s = engine.state;
  writeJson(CONTACT_KEY, {
    uptime: finite(s.uptime),
    ackAt: typeof s.networkAckAt === 'number' ? s.networkAckAt : null,
    offlineSince: typeof s.networkOfflineSince === 'number' ? s.networkOfflineSince : null,
    at: Date.now(),
  });
}

function storedContact() {
  const report = readJson(CONTACT_KEY, null);
  if (report === null || typeof report !== 'object' || Array.isArray(report)) return null;
  return {
    uptime: finite(report.uptime),
    ackAt: typeof report.ackAt === 'number' ? report.ackAt : null,
    offlineSince: typeof report.offlineSince === 'number' ? report.offlineSince : null,
    at: finite(report.at),
  };
}

// A page that does not run the engine shows the figures of the one that does.
function followEngine(key) {
  const s = engine.state;
  if (!s || EngineLease.here()) return;
  if (key === 'blocks') s.blocks = readNumber('blocks', finite(s.blocks));
  else if (key === 'peers') s.peers = readNumber('peers', finite(s.peers));
  else if (key === 'node_last_tick') s.lastTick = readNumber('node_last_tick', finite(s.lastTick));
  else if (key === CONTACT_KEY) {
    const report = storedContact();
    if (!report) return;
    s.uptime = report.uptime;
    s.networkAckAt = report.ackAt;
    s.networkOfflineSince = report.offlineSince;
  }
}
onStoreChange(followEngine);

// The engine moves to this page (its first, or another page's that went) or
// leaves it. Time before it came was counted by the page before, or was no
// running time.
function onLease(held, { handover }) {
  engine.run += 1;
  wanted = false;
  const s = engine.state;
  if (!held) {
    engine.lastCounted = null;
    return;
  }
  engine.lastCounted = monotonic();
  if (!s) return;
  // Taken over from a page that ran the node until moments ago: its run goes on.
  const report = handover ? storedContact() : null;
  if (report && Math.abs(Date.now() - report.at) < HANDOVER_FRESH_MS) {
    s.uptime = Math.max(finite(s.uptime), report.uptime);
    s.blocks = Math.max(finite(s.blocks), readNumber('blocks', 0));
  }
  s.networkOfflineSince = null;
  s.networkAckAt = null;
  NetworkContact.failures = 0;
  s.lastTick = Date.now();
  s._nextHeartbeat = 0;
  if (engine.timer !== null) tick();
}
EngineLease.onChange(onLease);

// --- the engine ---------------------------------------------------------------

export const Worker = {
  // Called at page load with the network's built-in API base, and again
  // when the participant saves or resets the API endpoint. Each call also
  // starts one peer bootstrap, not waited for.
  init(appState, apiUrl) {
    engine.state = appState !== null && typeof appState === 'object' ? appState : null;
    engine.apiBase = typeof apiUrl === 'string' ? apiUrl : '';
    P2P.init(engine.state, engine.apiBase);
  },

  // One tick timer and one peer timer, however often the node is started.
  // The engine counts and reports only while this page holds the lease.
  start() {
    if (engine.timer !== null) return;
    // Time before a start was no running time: the first tick counts none of it.
    engine.run += 1;
    engine.lastCounted = EngineLease.here() ? monotonic() : null;
    if (engine.state) {
      engine.state.lastTick = Date.now();
      engine.state._nextHeartbeat = 0;
    }
    tellHost('node_start');
    engine.timer = setInterval(tick, TICK_MS);
    P2P.start();
    // The first tick comes when the lease does (at once, unless another page
    // runs the engine).
    EngineLease.seek();
    log('info', 'Worker runtime started');
  },

  stop() {
    if (engine.timer === null) return;
    EngineLease.drop();
    clearInterval(engine.timer);
    engine.timer = null;
    engine.run += 1;
    engine.lastCounted = null;
    wanted = false;
    P2P.stop();
    if (engine.state) {
      engine.state.networkOfflineSince = null;
      engine.state.networkAckAt = null;
    }
    NetworkContact.failures = 0;
    tellHost('node_stop');
    log('info', 'Worker runtime stopped');
  },

  // Running time the engine has not counted because its ticks were held back
  // (a throttled page): counted as uptime now, when longer than `silentMs`.
  // Answers the hours counted (0 when the engine does not run in this page).
  countSilentTime(silentMs) {
    const s = engine.state;
    if (!s || engine.timer === null || engine.lastCounted === null || !EngineLease.here()) return 0;
    const mono = monotonic();
    const silent = mono - engine.lastCounted;
    if (!(silent > silentMs)) return 0;
    engine.lastCounted = mono;
    s.uptime = finite(s.uptime) + silent / 3600000;
    s.lastTick = Date.now();
    storage.set('node_last_tick', s.lastTick);
    return silent / 3600000;
  },

  // Whether the engine was started in this page (and not stopped since).
  startedHere() {
    return engine.timer !== null;
  },

  // Whether the engine reports to a network at all (its API base may be called).
  usesNetwork() {
    return remoteCallAllowed(engine.apiBase);
  },

  // Whether another page runs the engine while the node runs here too.
  following: () => EngineLease.following(),

  // Whether some page runs the engine: this one, or another that reported
  // lately.
  reporting() {
    if (EngineLease.here() || EngineLease.soughtFor() < REPORT_FRESH_MS) return true;
    const report = storedContact();
    return report !== null && Math.abs(Date.now() - report.at) < REPORT_FRESH_MS;
  },

  // The API base the engine reports to, and the network it names there.
  apiBase() {
    return engine.apiBase;
  },
  network: selectedNetwork,

  // A line for the runtime log, as the engine's own reports are written.
  report: log,

  NodeIdentity,
  NetworkContact,
  calculateNodeReward,
  calculateTaskReward,
  calculateReferralReward,
};

registerFeature({ facilities: { Worker } });

export default Worker;
