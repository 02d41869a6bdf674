// The peer list: the WebSocket addresses of up to 8 other nodes of the
// network, fetched from the API's peer directory and kept in the page store
// between runs. No connection is opened to them; their number is the node's
// peer count.
import { registerFeature } from './core/features.js';
import { pageOrigin, remoteCallAllowed } from './webapi/remote-call.js';
import { storage, writeJson } from './core/store.js';

export const MAX_PEERS = 8;
const REFRESH_MS = 15000;
const STORE_KEY = 'vtn_peers';

// An item of a directory answer or of the stored list: an address text, or a
// record carrying the address in `url` or, failing that, in `ws`.
function addressOf(item) {
  if (item === null || typeof item !== 'object') return item;
  return item.url !== undefined && item.url !== null ? item.url : item.ws;
}

const isPeerAddress = (value) => typeof value === 'string' && (value.startsWith('ws://') || value.startsWith('wss://'));

// WebSocket address texts only, each once (the first stays), the first 8,
// each renewed as seen now. Anything that is no list reads as an empty one.
export function normalizePeers(items, now = Date.now()) {
  if (!Array.isArray(items)) return [];
  const seen = new Set();
  const list = [];
  for (const item of items) {
    const url = addressOf(item);
    if (!isPeerAddress(url) || seen.has(url)) continue;
    seen.add(url);
    list.push({ url, lastSeen: now });
    if (list.length === MAX_PEERS) break;
  }
  return list;
}

// The peers of a directory answer. An answer without `peers` (an error
// record, say) lists none; an answer that is no record, or whose `peers` is
// no list, is not a directory at all.
export function directoryPeers(answer, now = Date.now()) {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) {
    throw new TypeError('the peer directory did not answer with a record');
  }
  if (answer.peers === undefined || answer.peers === null) return [];
  if (!Array.isArray(answer.peers)) throw new TypeError('the peer directory\'s "peers" is not a list');
  return normalizePeers(answer.peers, now);
}

// A stored list that is not JSON reads as empty.
function readStored() {
  const text = storage.get(STORE_KEY);
  if (text === undefined) return [];
  try {
    return normalizePeers(JSON.parse(text));
  } catch {
    return [];
  }
}

// Health in per cent: 12 for each peer, at most 100, none while offline.
export function networkHealth(count, online) {
  return online ? Math.min(100, 12 * count) : 0;
}

export function networkStatusText(count, online) {
  if (!online) return 'Offline';
  const health = networkHealth(count, online);
  if (health >= 60) return 'Healthy';
  return health > 0 ? 'Weak' : 'Idle';
}

const peerList = {
  state: null,
  apiBase: '',
  peers: [],
  timer: null,
  round: 0, // the latest bootstrap; an older one that answers late changes nothing
};

// Only where the page carries the status elements (the dashboard has none).
function showStatus(online) {
  if (typeof document === 'undefined') return;
  const count = peerList.peers.length;
  const countEl = document.getElementById('peerCount');
  if (countEl) countEl.textContent = String(count);
  const bar = document.getElementById('networkHealth');
  if (bar) bar.style.width = `${networkHealth(count, online)}%`;
  const status = document.getElementById('networkStatus');
  if (status) status.textContent = networkStatusText(count, online);
}

async function bootstrap() {
  const base = peerList.apiBase;
  if (!remoteCallAllowed(base)) {
    showStatus(false);
    return;
  }
  const round = ++peerList.round;
  const network = storage.get('network') || 'testnet';
  try {
    const response = await fetch(`${base}/api/node/peers?network=${encodeURIComponent(network)}`);
    const peers = directoryPeers(await response.json());
    if (round !== peerList.round) return;
    peerList.peers = peers;
    writeJson(STORE_KEY, peers);
    if (peerList.state) peerList.state.peers = peers.length;
    showStatus(true);
  } catch (err) {
    console.warn('Peer bootstrap failed', err);
    if (round === peerList.round) showStatus(false);
  }
}

export const P2P = {
  // Never fails: a failed bootstrap is a console warning and the offline status.
  async init(appState, apiUrl) {
    peerList.state = appState !== null && typeof appState === 'object' ? appState : null;
    peerList.apiBase = typeof apiUrl === 'string' && apiUrl !== '' ? apiUrl : (pageOrigin() ?? '');
    peerList.peers = readStored();
    showStatus(peerList.peers.length > 0);
    await bootstrap();
  },

  start() {
    if (peerList.timer !== null) return;
    peerList.timer = setInterval(bootstrap, REFRESH_MS);
    bootstrap();
  },

  stop() {
    if (peerList.timer === null) return;
    clearInterval(peerList.timer);
    peerList.timer = null;
  },

  getPeers() {
    return peerList.peers.map((peer) => ({ ...peer }));
  },
};

registerFeature({ facilities: { P2P } });

export default P2P;
