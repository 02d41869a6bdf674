// The VeltClick node: started with a stake of its own from its card, paused
// and resumed by its toggle, stopped. Its stake stays staked.
import { registerFeature } from '../core/features.js';
import { alert } from '../view/dialogs.js';
import { startNode } from './node-controls.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { moveToStake, stakeRefusal, stakeRefusalText } from './staking.js';
import { state } from '../core/state.js';
import { readFlag, storage } from '../core/store.js';
import { setDisabled, setText } from '../view/dom-write.js';
import { showFieldError } from '../view/field-errors.js';

const byId = (id) => document.getElementById(id);

// A paused node is not active; its toggle resumes it without a new stake.
let paused = readFlag('veltclick_paused');

function setStatus(text) {
  for (const id of ['veltclickStatus', 'veltclickTaskStatus']) {
    const el = byId(id);
    if (el) el.textContent = text;
  }
}

function setActive(active, nowPaused) {
  state.veltclickActive = active;
  paused = nowPaused;
  storage.set('veltclick_active', active ? 'true' : 'false');
  storage.set('veltclick_paused', nowPaused ? 'true' : 'false');
}

let starting = false;

export async function startVeltClick() {
  // A running node (or one being started) is not staked for again by a second press.
  if (state.veltclickActive || starting) return;
  const field = byId('veltclickStake');
  const text = String(field?.value ?? '').trim();
  const amount = text === '' ? NaN : Number(text);
  const refusal = stakeRefusal(amount);
  if (refusal) showFieldError(field, stakeRefusalText(refusal));
  if (refusal === 'minimum') return alert('Minimum stake is 0.1 VELT');
  if (refusal === 'balance') return alert('Insufficient balance');
  starting = true;
  const staked = await moveToStake(amount, 'veltclick').finally(() => {
    starting = false;
  });
  if (!staked) {
    render();
    return alert('Insufficient balance');
  }
  state.veltclickStake = (Number.isFinite(state.veltclickStake) ? state.veltclickStake : 0) + amount;
  storage.set('veltclick_stake', state.veltclickStake);
  setActive(true, false);
  if (field) field.disabled = true;
  setStatus('Running');
  startNode();
  render();
  return undefined;
}

export function toggleVeltClick() {
  if (state.veltclickActive) {
    setActive(false, true);
    setStatus('Paused');
    runtimeLog('VeltClick node paused');
    render();
    return;
  }
  if (!paused) {
    alert('Activate node first');
    return;
  }
  setActive(true, false);
  setStatus('Running');
  runtimeLog('VeltClick node resumed');
  startNode();
  render();
}

export function stopVeltClick() {
  setActive(false, false);
  setStatus('Stopped');
  runtimeLog('VeltClick node stopped');
  render();
}

// The card's controls on every render pass: its status, the toggle's word,
// and the stake field, which is closed while the node runs or is paused.
function renderVeltClick() {
  const status = byId('veltclickStatus');
  if (state.veltclickActive) setText(status, 'Running');
  else if (paused) setText(status, 'Paused');
  setText(byId('toggleVeltClickBtn'), paused && !state.veltclickActive ? 'Resume' : 'Pause');
  const start = byId('startVeltClickBtn');
  setText(start, state.veltclickActive ? 'Started' : 'Start');
  setDisabled(start, state.veltclickActive === true);
  byId('stopVeltClickBtn')?.classList.toggle('danger-active', state.veltclickActive === true);
  setDisabled(byId('veltclickStake'), state.veltclickActive === true || paused);
}

registerFeature({
  actions: { startVeltClick, toggleVeltClick, stopVeltClick },
  hooks: { 'render:node-kinds': renderVeltClick },
});
