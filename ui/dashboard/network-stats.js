// The network tiles on the overview: node count and storage from the API,
// read at the dashboard's start and again while the overview is shown (every
// minute, and on coming back to it).
import { apiUrl, canUseRemoteApi, fetchJson, numberOr, record } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { addHook } from '../core/hooks.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';

const byId = (id) => document.getElementById(id);

function showLocal(nodes, space) {
  if (nodes) nodes.textContent = String(state.peers);
  if (space) space.textContent = `${state.storage} GB`;
}

export async function loadNetworkStats() {
  const nodes = byId('networkNodes');
  const space = byId('networkStorage');
  if (!nodes && !space) return;
  if (!canUseRemoteApi()) return showLocal(nodes, space);
  try {
    const body = await fetchJson(apiUrl('/api/node/stats', { network: storage.get('network') || 'testnet' }));
    if (body === undefined) throw new Error('the statistics answer is not JSON');
    const answer = record(body);
    if (nodes) nodes.textContent = String(numberOr(answer.nodes, 0));
    // The storage figure is shown as the network sends it, as text.
    const figure = answer.storage;
    if (space) space.textContent = typeof figure === 'string' || typeof figure === 'number' ? String(figure) : '0';
  } catch (err) {
    console.error('Network statistics failed', err);
    showLocal(nodes, space);
  }
}

const REFRESH_MS = 60000;
// Coming back to the overview reads them again unless they are this fresh.
const FRESH_MS = 10000;
let loadedAt = 0;
let refresher = null;

const overviewShown = () =>
  byId('overview')?.classList.contains('active') === true && document.visibilityState !== 'hidden';

function refresh() {
  loadedAt = Date.now();
  return loadNetworkStats();
}

function keepFresh() {
  if (refresher === null) refresher = setInterval(() => overviewShown() && refresh(), REFRESH_MS);
  return refresh();
}

registerFeature({
  facilities: { loadNetworkStats },
  hooks: {
    'tab:shown': (id) => {
      if (id === 'overview' && refresher !== null && Date.now() - loadedAt > FRESH_MS) refresh();
    },
  },
});

addHook('dashboard:background', keepFresh);
