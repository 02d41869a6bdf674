// The node kinds beside the storage node: social engagement, genesis compute
// and network test. Each needs the minimum stake; genesis compute and
// network test count their runs on timers of their own and take stakes of
// their own from their cards.
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { MIN_STAKE, meetsMinimum, startNode } from './node-controls.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { moveToStake, stakeRefusal, stakeRefusalText } from './staking.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';
import { EngineLease } from './engine-lease.js';
import { setDisabled, setText } from '../view/dom-write.js';
import { showFieldError } from '../view/field-errors.js';

const byId = (id) => document.getElementById(id);

// Whether the stake reaches the minimum; when not, the kind's details open
// and say so.
export function ensureMinimumStake(minimum, label, detailsId) {
  if (meetsMinimum(state.staked, minimum)) return true;
  byId(detailsId)?.classList.remove('hidden');
  toast(`Stake at least ${minimum} VELT to run ${label}`, 'error');
  return false;
}

// --- social engagement -------------------------------------------------------

export function startEngagementNode() {
  if (!ensureMinimumStake(MIN_STAKE, 'Social Engagement Node', 'engagementDetails')) return;
  startNode();
  if (!state.nodeRunning) return;
  state.engagementActive = true;
  storage.set('engagement_active', 'true');
  runtimeLog('Social engagement node activated');
  toast('Social engagement node started', 'success');
  render();
}

export function stopEngagementNode() {
  state.engagementActive = false;
  storage.set('engagement_active', 'false');
  runtimeLog('Social engagement node stopped');
  toast('Social engagement node stopped', 'success');
  render();
}

// --- genesis compute and network test ----------------------------------------

const KINDS = {
  genesis: {
    label: 'Genesis Node',
    details: 'genesisDetails',
    active: 'genesisActive',
    activeKey: 'genesis_active',
    runs: 'genesisRuns',
    runsKey: 'genesis_runs',
    periodMs: 15000,
    activated: 'Genesis compute node activated',
    started: 'Genesis node started',
    stoppedLog: 'Genesis compute node stopped',
    stoppedToast: 'Genesis node stopped',
    ran: (runs) => `Genesis compute cycle completed (${runs})`,
    ids: { start: 'startGenesisNodeBtn', stop: 'stopGenesisNodeBtn', input: 'genesisStakeInput', stake: 'genesisStakeBtn', runs: 'genesisRuns', status: 'genesisStatus' },
  },
  networkTest: {
    label: 'Network Test Node',
    details: 'networkTestDetails',
    active: 'networkTestActive',
    activeKey: 'network_test_active',
    runs: 'networkTestRuns',
    runsKey: 'network_test_runs',
    periodMs: 20000,
    activated: 'Network test node activated',
    started: 'Network test node started',
    stoppedLog: 'Network test node stopped',
    stoppedToast: 'Network test node stopped',
    ran: (runs) => `Network test run completed (${runs})`,
    ids: { start: 'startNetworkTestNodeBtn', stop: 'stopNetworkTestNodeBtn', input: 'networkTestStakeInput', stake: 'networkTestStakeBtn', runs: 'networkTestRuns', status: 'networkTestStatus' },
  },
};

const telemetry = { genesis: null, networkTest: null };
// Kinds whose stake field the participant opened with "Add Stake": it stays
// open for typing until the stake is confirmed or the kind stops.
const addingStake = new Set();

function startTelemetry(name) {
  if (telemetry[name] !== null) return;
  const kind = KINDS[name];
  telemetry[name] = setInterval(() => {
    // Another page running the node's engine counts the runs.
    if (EngineLease.following()) return;
    const runs = (Number.isFinite(state[kind.runs]) ? state[kind.runs] : 0) + 1;
    state[kind.runs] = runs;
    storage.set(kind.runsKey, runs);
    runtimeLog(kind.ran(runs));
    render();
  }, kind.periodMs);
}

function stopTelemetry(name) {
  if (telemetry[name] === null) return;
  clearInterval(telemetry[name]);
  telemetry[name] = null;
}

function startKind(name) {
  const kind = KINDS[name];
  if (state[kind.active]) return;
  if (!ensureMinimumStake(MIN_STAKE, kind.label, kind.details)) return;
  // The kind runs whether or not the storage node could start.
  startNode();
  state[kind.active] = true;
  storage.set(kind.activeKey, 'true');
  runtimeLog(kind.activated);
  toast(kind.started, 'success');
  startTelemetry(name);
  render();
}

function stopKind(name) {
  const kind = KINDS[name];
  state[kind.active] = false;
  storage.set(kind.activeKey, 'false');
  addingStake.delete(name);
  runtimeLog(kind.stoppedLog);
  toast(kind.stoppedToast, 'success');
  stopTelemetry(name);
  render();
}

async function stakeKind(name) {
  const kind = KINDS[name];
  const input = byId(kind.ids.input);
  const button = byId(kind.ids.stake);
  if (input?.disabled) {
    input.disabled = false;
    addingStake.add(name);
    if (button) button.textContent = 'Confirm Stake';
    input.focus();
    return;
  }
  const amount = Number(String(input?.value ?? '').trim() || NaN);
  const refusal = stakeRefusal(amount);
  if (refusal) showFieldError(input, stakeRefusalText(refusal), { after: input.parentElement });
  if (refusal === 'minimum') return toast('Minimum stake is 0.1 VELT', 'error');
  if (refusal === 'balance') return toast('Insufficient balance', 'error');
  if (!(await moveToStake(amount, name))) {
    render();
    return toast('Insufficient balance', 'error');
  }
  runtimeLog(`Staked ${amount.toFixed(2)} VELT for ${kind.label}`);
  toast(`Staked ${amount.toFixed(2)} VELT`, 'success');
  addingStake.delete(name);
  if (input) input.disabled = true;
  if (button) button.textContent = 'Add Stake';
  startKind(name);
  render();
  return undefined;
}

export const startGenesisNode = () => startKind('genesis');
export const stopGenesisNode = () => stopKind('genesis');
export const stakeGenesisNode = () => stakeKind('genesis');
export const startNetworkTestNode = () => startKind('networkTest');
export const stopNetworkTestNode = () => stopKind('networkTest');
export const stakeNetworkTestNode = () => stakeKind('networkTest');
export const startGenesisTelemetry = () => startTelemetry('genesis');
export const startNetworkTestTelemetry = () => startTelemetry('networkTest');

// The two kinds' controls on every render pass.
function renderKinds() {
  for (const [name, kind] of Object.entries(KINDS)) {
    const active = state[kind.active] === true;
    const { ids } = kind;
    setText(byId(ids.runs), String(Number.isFinite(state[kind.runs]) ? state[kind.runs] : 0));
    setText(byId(ids.status), active ? 'Running' : 'Inactive');
    const start = byId(ids.start);
    setText(start, active ? 'Started' : 'Start');
    setDisabled(start, active);
    byId(ids.stop)?.classList.toggle('danger-active', active);
    const input = byId(ids.input);
    setDisabled(input, active && !addingStake.has(name));
    if (input) setText(byId(ids.stake), input.disabled ? 'Add Stake' : 'Confirm Stake');
  }
}

// The dashboard's start resumes the runs of a kind left active.
function resumeTelemetry() {
  for (const name of Object.keys(KINDS)) if (state[KINDS[name].active] === true) startTelemetry(name);
}

registerFeature({
  actions: {
    startEngagementNode, stopEngagementNode, startGenesisNode, stopGenesisNode, stakeGenesisNode,
    startNetworkTestNode, stopNetworkTestNode, stakeNetworkTestNode,
  },
  facilities: { ensureMinimumStake, startGenesisTelemetry, startNetworkTestTelemetry },
  hooks: { 'render:node-kinds': renderKinds, 'dashboard:resume': resumeTelemetry },
});
