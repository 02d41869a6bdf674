// The storage node: start, stop, pause and resume, gated on allocated
// storage and a minimum stake. The node engine does the node's work; the
// host's runtime beats while the node runs and is not paused.
import { getApiBase } from './api.js';
import { registerFeature } from './features.js';
import { toast } from './feedback.js';
import { invokeSafe, isDesktopMode } from './host.js';
import { render, renderSnapshot } from './render.js';
import { runtimeLog } from './runtime-log.js';
import { syncStorageManifest } from './storage-index.js';
import { updateStorageUI } from './storage-labels.js';
import { openStakeModal, openStorageModal } from './storage-panel.js';
import { state, watch } from './state.js';
import { storage } from './store.js';
import { Worker } from './worker.js';

// The least stake that runs any node task, and the least single stake.
export const MIN_STAKE = 0.1;
// Stakes summed in floating point (0.07 + 0.03) still reach the minimum.
export const meetsMinimum = (amount, minimum = MIN_STAKE) => Number(amount) + 1e-9 >= minimum;

// Pause and resume reach the host in the order they were given; a failure
// changes nothing on the page.
let hostCommands = Promise.resolve();
function tellHost(command) {
  if (!isDesktopMode()) return;
  hostCommands = hostCommands.then(() => invokeSafe(command)).catch((err) => console.warn(`The host did not take ${command}`, err));
}

// The network registry adapter, loaded the first time the node starts; a
// load that failed is tried again at the next start.
let registry = null;
function startRegistry() {
  registry ??= import('./node-network.js').then((module) => {
    const adapter = module.default ?? module.NetworkAdapter;
    if (!adapter || typeof adapter.start !== 'function') throw new TypeError('the registry module offers no adapter');
    return adapter;
  });
  const loading = registry;
  loading
    .then((adapter) => adapter.start(getApiBase()))
    .catch((err) => {
      if (registry === loading) registry = null;
      console.warn('The network registry did not start', err);
    });
}

function setRunning(running) {
  state.nodeRunning = running;
  storage.set('node_running', running ? 'true' : 'false');
}

export function startNode() {
  if (state.nodeRunning) return;
  if (isDesktopMode() && !state.storagePath) {
    toast('Allocate storage first', 'error');
    openStorageModal();
    return;
  }
  if (!state.veltclickActive && !(Number(state.storage) > 0)) {
    toast('Allocate storage before starting the storage node', 'error');
    openStorageModal();
    return;
  }
  if (!meetsMinimum(state.staked)) {
    toast('Stake at least 0.1 VELT before starting a node task', 'error');
    openStakeModal();
    return;
  }
  setRunning(true);
  // The host keeps its pause across page loads and stops: it is told the
  // page's, so a node shown as running also beats.
  tellHost(state.storagePaused ? 'node_pause' : 'node_resume');
  startRegistry();
  Worker.start();
  renderSnapshot();
  syncStorageManifest().catch((err) => console.error('Storage manifest sync failed', err));
  runtimeLog('Node started');
  updateStorageUI();
  render();
}

export function stopNode() {
  setRunning(false);
  Worker.stop();
  runtimeLog('Node stopped');
  renderSnapshot();
  updateStorageUI();
  render();
}

function setPaused(paused) {
  state.storagePaused = paused;
  storage.set('storage_paused', paused ? 'true' : 'false');
}

export function toggleStorage() {
  if (!state.nodeRunning) {
    startNode();
    if (!state.nodeRunning) return;
    state.storagePaused = false;
    tellHost('node_resume');
  } else {
    state.storagePaused = !state.storagePaused;
    tellHost(state.storagePaused ? 'node_pause' : 'node_resume');
    runtimeLog(state.storagePaused ? 'Storage paused' : 'Storage resumed');
  }
  setPaused(state.storagePaused);
  updateStorageUI();
  render();
}

export function stopStorageTask() {
  stopNode();
  setPaused(false);
  updateStorageUI();
  runtimeLog('Storage node stopped');
  render();
}

// The engine's health rule stops the node on its own: the labels follow.
watch('nodeRunning', () => updateStorageUI());

registerFeature({
  actions: { toggleStorage, stopStorageTask },
  facilities: { startNode, stopNode, updateStorageUI },
  hooks: { 'dashboard:storage-labels': updateStorageUI },
});
