// The host's signed proofs, sent to the network: the one module that posts
// them. Each proof goes out twice, with different bodies, as the network
// takes them from the node's two sides:
// - the engine's copy: the node id and the network, then the proof's own
//   fields, to the API base the engine reports to; logged as submitted once
//   the network took it, a refusal is a console warning;
// - the dashboard's copy: the proof whole under `hash`, with the node id,
//   the network and the time, to the selected network's built-in API base.
import { apiUrl, fetchJson, jsonPost } from '../webapi/api.js';
import { onHostEvent } from '../core/host.js';
import { reportUiError } from '../core/report.js';
import { normalizeApiBase } from '../webapi/ledger-text.js';
import { remoteCallAllowed } from '../webapi/remote-call.js';
import { getNetworkConfig } from '../core/state.js';
import { Worker } from '../worker.js';
import { EngineLease } from './engine-lease.js';

const isProof = (payload) => payload !== null && typeof payload === 'object' && !Array.isArray(payload);

async function sendEngineCopy(payload) {
  const base = Worker.apiBase();
  if (!remoteCallAllowed(base)) return;
  let response;
  try {
    response = await fetch(`${base}/api/node/proof`, jsonPost({ nodeId: Worker.NodeIdentity.getNodeId(), network: Worker.network(), ...payload }));
  } catch {
    return;
  }
  if (response.ok) Worker.report('info', 'Node proof submitted');
  else console.warn(`The network refused a node proof (HTTP ${response.status})`);
}

async function sendDashboardCopy(payload) {
  const body = { nodeId: Worker.NodeIdentity.getNodeId(), network: Worker.network(), hash: payload, timestamp: Date.now() };
  await fetchJson(apiUrl('/api/node/proof', undefined, normalizeApiBase(getNetworkConfig().api)), jsonPost(body));
}

// One proof event: both copies, each on its own.
export function submitProof(payload) {
  if (!isProof(payload)) {
    console.warn('A node proof event without its record was not submitted', payload);
    return Promise.resolve();
  }
  return Promise.all([
    sendEngineCopy(payload),
    sendDashboardCopy(payload).catch((err) => reportUiError('Node proof submission', err)),
  ]);
}

// The host's proofs, in desktop mode, for as long as the page lives; every
// open page hears them, and the one running the node's engine sends them.
onHostEvent('node:proof', (payload) => {
  if (EngineLease.here()) submitProof(payload);
});
