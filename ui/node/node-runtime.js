// The page's side of the node runtime: the host's ticks redraw what a beat
// changes, and the node engine's reports are written into the runtime log
// (the host's signed proofs go out through proofs.js). `NodeRuntime` is
// the facade other modules log and start the node through.
import { record } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { onHostEvent } from '../core/host.js';
import { startNode, stopNode } from './node-controls.js';
import { render, updateUI } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { updateStorageUI } from '../storage/storage-labels.js';
import { state } from '../core/state.js';
import { publishNodeSample } from '../core/node-sample.js';
import { storage } from '../core/store.js';

// A beat of the host's runtime: the last tick kept, and what a beat changes
// drawn again: the node's status line and tiles, its figures (one sample)
// and the storage labels. The whole dashboard is drawn by the ticker and by
// whatever changes the rest. A hidden page draws nothing on a beat: the
// ticker draws it all when it shows again.
let storedTick = null;

function backgroundTick() {
  if (state.lastTick !== storedTick) {
    storage.set('node_last_tick', state.lastTick);
    storedTick = state.lastTick;
  }
  if (document.visibilityState !== 'visible') return;
  updateUI();
  publishNodeSample();
  updateStorageUI();
}

export const NodeRuntime = {
  log: runtimeLog,
  backgroundTick,
  start: startNode,
  stop: stopNode,
};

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

// The host's beat, in desktop mode, for as long as the page lives.
onHostEvent('node:tick', () => NodeRuntime.backgroundTick());

registerFeature({ actions: { clearNodeLogs }, facilities: { NodeRuntime } });
