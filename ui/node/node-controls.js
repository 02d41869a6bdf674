// The storage node: start, stop, pause and resume, gated on allocated
// storage and a minimum stake. The node engine does the node's work; the
// host's runtime beats while the node runs and is not paused.
import { getApiBase } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { callHost, isDesktopMode } from '../core/host.js';
import { render, renderSnapshot } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { syncStorageManifest } from '../storage/storage-index.js';
import { updateStorageUI } from '../storage/storage-labels.js';
import { openStakeModal, openStorageModal } from '../storage/storage-panel.js';
import { state, watch } from '../core/state.js';
import { onStoreChange, storage } from '../core/store.js';
import { Worker } from '../worker.js';
import NetworkAdapter from '../node-network.js';
import { EngineLease } from './engine-lease.js';

// The least stake that runs any node task, and the least single stake.
export const MIN_STAKE = 0.1;
// Stakes summed in floating point (0.07 + 0.03) still reach the minimum.
export const meetsMinimum = (amount, minimum = MIN_STAKE) => Number(amount) + 1e-9 >= minimum;

// Pause and resume reach the host in the order they were given; a failure
// changes nothing on the page.
let hostCommands = Promise.resolve();
function tellHost(command) {
  if (!isDesktopMode()) return;
  hostCommands = hostCommands.then(() => callHost(command)).catch((err) => console.warn(`The host did not take ${command}`, err));
}

// The network registry adapter, started when the node starts; a start that
// failed (the network away) is tried again, a little later each time, for as
// long as the node runs, so that the node's record comes back by itself when
// the network does (at the engine's pace for heartbeats that failed).
let registryRetry = null;
let registryFailures = 0;

function retryRegistry() {
  if (registryRetry !== null || !state.nodeRunning) return;
  registryFailures += 1;
  registryRetry = setTimeout(() => {
    registryRetry = null;
    if (state.nodeRunning && EngineLease.here()) startRegistry();
  }, Worker.NetworkContact.retryAfter(registryFailures));
}

function startRegistry() {
  Promise.resolve()
    .then(() => NetworkAdapter.start(getApiBase()))
    .then(() => {
      registryFailures = 0;
    })
    .catch((err) => {
      console.warn('The network registry did not start', err);
      retryRegistry();
    });
}

function setRunning(running) {
  state.nodeRunning = running;
  storage.set('node_running', running ? 'true' : 'false');
}

// What keeps the node from running, with the modal that mends it; null when it may run.
function startRefusal() {
  if (isDesktopMode() && !state.storagePath) return { text: 'Allocate storage first', open: openStorageModal };
  if (!state.veltclickActive && !(Number(state.storage) > 0)) {
    return { text: 'Allocate storage before starting the storage node', open: openStorageModal };
  }
  if (!meetsMinimum(state.staked)) return { text: 'Stake at least 0.1 VELT before starting a node task', open: openStakeModal };
  return null;
}

// The engine, the registry adapter and the host's worker, together. Every
// page that runs the node keeps the engine going; the one holding the
// engine lease does its duties, and starts the registry adapter when the
// lease comes to it.
let runsHere = false; // this page runs the node (its engine may be another page's)

function runEverything() {
  // The host keeps its pause across page loads and stops: it is told the
  // page's, so a node shown as running also beats.
  tellHost(state.storagePaused ? 'node_pause' : 'node_resume');
  runsHere = true;
  Worker.start();
}

EngineLease.onChange((held) => {
  if (held && runsHere && state.nodeRunning) startRegistry();
});

export function startNode() {
  if (state.nodeRunning) return;
  const refusal = startRefusal();
  if (refusal) {
    toast(refusal.text, 'error');
    refusal.open();
    return;
  }
  setRunning(true);
  runEverything();
  renderSnapshot();
  syncStorageManifest().catch((err) => console.error('Storage manifest sync failed', err));
  runtimeLog('Node started');
  updateStorageUI();
  render();
}

// When the dashboard opens (after a reload, an unlock or a restart of the
// program), a node the person left running runs again: engine, registry
// adapter and host worker together. One that may no longer run shows
// Stopped, and the host is told so: page and host never disagree.
export function resumeNode() {
  // Already resumed behind the lock screen: the unlock only shows it.
  if (state.nodeRunning && Worker.startedHere()) {
    renderSnapshot();
    updateStorageUI();
    render();
    return;
  }
  if (!state.nodeRunning) {
    tellHost('node_stop');
    return;
  }
  const refusal = startRefusal();
  if (refusal) {
    setRunning(false);
    tellHost('node_stop');
    runtimeLog(`Node not resumed: ${refusal.text}`);
  } else {
    runEverything();
    runtimeLog('Node resumed');
  }
  renderSnapshot();
  updateStorageUI();
  render();
}

export function stopNode() {
  setRunning(false);
  clearTimeout(registryRetry);
  registryRetry = null;
  registryFailures = 0;
  runsHere = false;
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

// The labels follow the running flag, whoever sets it.
watch('nodeRunning', () => updateStorageUI());

// Started, stopped, paused or resumed in another page: this one follows.
function followOtherPage(key) {
  if (key === 'node_running') {
    const running = storage.get('node_running') === 'true';
    if (running === state.nodeRunning || !state.address) return;
    state.nodeRunning = running;
    runsHere = running;
    if (running) Worker.start();
    else Worker.stop();
  } else if (key === 'storage_paused') {
    state.storagePaused = storage.get('storage_paused') === 'true';
  } else {
    return;
  }
  renderSnapshot();
  updateStorageUI();
  render();
}
onStoreChange(followOtherPage);

registerFeature({
  actions: { toggleStorage, stopStorageTask },
  facilities: { startNode, stopNode, resumeNode, updateStorageUI },
  hooks: { 'dashboard:storage-labels': updateStorageUI, 'dashboard:resume': resumeNode },
});
