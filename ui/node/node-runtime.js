// The page's side of the node runtime: the host's ticks re-render the
// dashboard, the host's signed proofs are submitted to the network, and the
// node engine's reports are written into the runtime log. `NodeRuntime` is
// the facade other modules log and start the node through.
import { apiUrl, fetchJson, jsonPost, record } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { reportUiError } from '../core/report.js';
import { pageBridge } from '../core/host.js';
import { normalizeApiBase } from '../webapi/ledger-text.js';
import { startNode, stopNode } from './node-controls.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { updateStorageUI } from '../storage/storage-labels.js';
import { getNetworkConfig, state } from '../core/state.js';
import { storage } from '../core/store.js';
import { Worker } from '../worker.js';

// A beat of the host's runtime: the last tick kept, the page drawn again.
function backgroundTick() {
  storage.set('node_last_tick', state.lastTick);
  render();
  updateStorageUI();
}

export const NodeRuntime = {
  log: runtimeLog,
  backgroundTick,
  start: startNode,
  stop: stopNode,
};

// The host's proof as it came, under `hash`, to the network's built-in API
// base (the engine sends its own copy to the base it was given).
export async function submitProof(payload) {
  if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) {
    console.warn('A node proof event without its record was not submitted', payload);
    return;
  }
  const body = {
    nodeId: Worker.NodeIdentity.getNodeId(),
    network: storage.get('network') || 'testnet',
    hash: payload,
    timestamp: Date.now(),
  };
  await fetchJson(apiUrl('/api/node/proof', undefined, normalizeApiBase(getNetworkConfig().api)), jsonPost(body));
}

// The engine's report: its message as a log line, errors marked.
function onRuntimeLog(event) {
  const detail = record(event.detail);
  const message = typeof detail.message === 'string' && detail.message !== '' ? detail.message : 'Runtime update';
  runtimeLog(detail.level === 'error' ? `ERROR ${message}` : message);
  render();
}

export function clearNodeLogs() {
  const logs = document.getElementById('logs');
  if (logs) logs.textContent = 'Logs cleared.';
  runtimeLog('Node runtime log cleared');
}

window.addEventListener('node:runtime-log', onRuntimeLog);

// The host's events, in desktop mode, for as long as the page lives.
const bridge = pageBridge();
if (bridge && bridge.event && typeof bridge.event.listen === 'function') {
  const listen = (name, handler) =>
    Promise.resolve(bridge.event.listen(name, handler)).catch((err) => console.warn(`Host event ${name} is not received`, err));
  listen('node:tick', () => NodeRuntime.backgroundTick());
  listen('node:proof', (event) => {
    submitProof(event ? event.payload : undefined).catch((err) => reportUiError('Node proof submission', err));
  });
}

registerFeature({ actions: { clearNodeLogs }, facilities: { NodeRuntime } });
