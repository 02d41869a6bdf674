// The reward tasks: opening one (its link in the system browser, the task
// panel here), confirming it with the network's API (or locally when the API
// cannot be used), the rewards, the sync of completed tasks, and the
// first-run gate's unlock rule that follows them.
import { apiUrl, canUseRemoteApi, fetchJson, jsonPost, record, rewardTotal } from '../webapi/api.js';
import { deployment } from '../deployment.js';
import { registerFeature } from '../core/features.js';
import { openExternal } from '../view/links.js';
import { reportUiError } from '../core/report.js';
import { toast } from '../view/toasts.js';
import { addBackendSync, applyBackendRewardDelta, setCreditedBackendReward } from '../webapi/ledger.js';
import { dropPending, pendingCredit } from '../core/money.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';
import { taskFramePage } from './task-page.js';
import { completedFromSync, createTaskRecords, onboardingUnlock } from './task-records.js';
import { ONBOARDING_TASKS, TASKS, taskById, taskLink } from './task-table.js';
import { calculateTaskReward } from '../core/rewards.js';

const byId = (id) => document.getElementById(id);
const network = () => state.network || 'testnet';
const linkOf = (task) => taskLink(task, deployment.tasks);

// A damaged record is told once per damaged text.
const damageTold = new Map();
export const taskRecords = createTaskRecords({
  address: () => state.address,
  onDamage(key, err) {
    const text = storage.get(key);
    if (damageTold.get(key) === text) return;
    damageTold.set(key, text);
    reportUiError(`Stored record ${key} is unreadable and reads as empty`, err);
  },
});

// --- the task buttons ---------------------------------------------------------

function taskButton(task, label) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'task';
  button.dataset.task = task.id;
  button.setAttribute('onclick', `runTask('${task.id}', this)`);
  button.textContent = label;
  return button;
}

function taskList(tasks) {
  const list = document.createElement('div');
  list.className = 'task-list';
  list.append(...tasks.map((t) => taskButton(t, t.title)));
  return list;
}

// The tasks tab lists all ten, the gate the six onboarding tasks.
function buildTaskButtons() {
  const card = byId('tasksListCard');
  if (card && !card.querySelector('.task')) {
    card.append(taskList(TASKS));
  }
  const gate = byId('onboardingTasks');
  if (gate && !gate.querySelector('.task')) gate.append(...ONBOARDING_TASKS.map((t) => taskButton(t, t.gateLabel)));
  const panel = byId('taskWebview');
  if (panel && !panelHome) panelHome = { parent: panel.parentElement, next: panel.nextSibling };
}

const buttonsOf = (id) => document.querySelectorAll(`.task[data-task="${id}"]`);

// A completed task's buttons are marked done and take no clicks.
function markDone(id, done) {
  for (const button of buttonsOf(id)) {
    button.classList.toggle('done', done);
    button.disabled = done;
  }
}

// --- the gate's unlock rule ------------------------------------------------------

export function setOnboardingStatus(text) {
  const line = byId('onboardingStatus');
  if (line) line.textContent = text;
}

export function checkOnboardingUnlock() {
  const { enabled, status } = onboardingUnlock({ remote: canUseRemoteApi(), ...taskRecords.onboardingProgress() });
  const button = byId('continueBtn');
  if (button) button.disabled = !enabled;
  setOnboardingStatus(status);
  return enabled;
}

export function rehydrateTasksUI() {
  for (const task of TASKS) markDone(task.id, taskRecords.isCompleted(task.id));
  checkOnboardingUnlock();
}

// --- the task panel ----------------------------------------------------------------

let active = null; // { task, button, link } while the panel is open
let panelHome = null; // where the panel lives in the tasks tab

const gateOpen = () => {
  const gate = byId('onboardingGate');
  return !!gate && !gate.classList.contains('hidden');
};

// While the first-run gate is up the panel is shown on it, where its status
// line says to confirm the task; otherwise it lives in the tasks tab.
function placePanel(panel) {
  const slot = byId('onboardingTaskSlot');
  if (gateOpen() && slot) {
    if (panel.parentElement !== slot) movePanel(panel, slot, null);
  } else {
    dockTaskPanel();
  }
}

export function dockTaskPanel() {
  const panel = byId('taskWebview');
  if (!panel || !panelHome || panel.parentElement === panelHome.parent) return;
  const next = panelHome.next && panelHome.next.parentNode === panelHome.parent ? panelHome.next : null;
  movePanel(panel, panelHome.parent, next);
}

function movePanel(panel, parent, next) {
  parent.insertBefore(panel, next);
  const frame = byId('taskWebviewFrame');
  if (frame) fillFrame(frame.srcdoc);
}

function showPanel(task, link) {
  const panel = byId('taskWebview');
  if (!panel) return;
  placePanel(panel);
  const title = byId('taskWebviewTitle');
  if (title) title.textContent = task.title;
  panel.classList.remove('hidden');
  fillFrame(taskFramePage(task.title, link));
  panel.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
}

// A new frame for every page shown: a frame moved with the panel (between
// the gate and the tasks tab) may keep its old drawing.
function fillFrame(page) {
  const old = byId('taskWebviewFrame');
  if (!old) return;
  const frame = old.cloneNode(false);
  frame.srcdoc = page;
  old.replaceWith(frame);
}

export function closeTaskWebview() {
  const panel = byId('taskWebview');
  panel?.classList.add('hidden');
  fillFrame('');
  active = null;
}

export function runTask(id, button) {
  const task = taskById(id);
  if (!task || taskRecords.isCompleted(id)) return;
  taskRecords.recordAttempt(id);
  checkOnboardingUnlock();
  const link = linkOf(task);
  active = { task, button: button ?? null, link };
  showPanel(task, link);
  setOnboardingStatus(`Task opened: ${task.title}. After finishing in your browser, click "I completed this task" here.`);
  if (link) openExternal(link).catch(() => {});
  runtimeLog(`Opened task view for ${task.title}`);
}

export async function openActiveTaskExternal() {
  if (!active || !active.link) {
    toast('No active task link', 'error');
    return;
  }
  const { task, link } = active;
  try {
    await openExternal(link);
    runtimeLog(`Opened task link for ${task.title}`);
  } catch {
    toast('Unable to open task link', 'error');
  }
}

// --- completing ----------------------------------------------------------------------

const completing = new Set(); // task ids whose completion is on its way

const finite = (value) => typeof value === 'number' && Number.isFinite(value);

async function creditLocally(task) {
  const reward = calculateTaskReward(task);
  const amount = reward ? reward.amount : 0;
  // Granted without the network: pending until the network answers.
  if (amount > 0) await pendingCredit('task', task.id, amount);
  toast(`${task.title} completed in local desktop mode`, 'success');
}

async function creditFromAnswer(task, body, total) {
  if (body.alreadyCompleted === true) {
    // Credited before: the running total is only brought up to date.
    if (record(body.wallet).taskRewards != null) setCreditedBackendReward('task', total);
    return;
  }
  await applyBackendRewardDelta('task', total, `task:${task.id}`);
  toast(`${task.title} completed`, 'success');
}

// Answers whether the task stands completed; a failed request is thrown to the caller.
export async function completeTask(id) {
  const task = taskById(id);
  if (!task) return false;
  if (taskRecords.isCompleted(id)) {
    markDone(id, true);
    checkOnboardingUnlock();
    return true;
  }
  if (!state.address) {
    toast('Unlock wallet before completing tasks', 'error');
    return false;
  }
  if (completing.has(id)) return false;
  completing.add(id);
  try {
    const remote = canUseRemoteApi();
    const answer = remote
      ? await fetchJson(apiUrl('/api/tasks'), jsonPost({ wallet: state.address, taskId: id, network: network() }))
      : undefined;
    // Read before anything is recorded: a malformed total records nothing.
    const total = remote ? rewardTotal(record(answer).wallet, 'taskRewards') : 0;
    const completedAt = record(record(answer).task).completedAt;
    taskRecords.recordCompleted(id, finite(completedAt) ? completedAt : Date.now());
    if (remote) await creditFromAnswer(task, record(answer), total);
    else await creditLocally(task);
  } finally {
    completing.delete(id);
  }
  markDone(id, true);
  checkOnboardingUnlock();
  render();
  return true;
}

export async function confirmTaskDone() {
  if (!active) return;
  const { task } = active;
  let completed;
  try {
    completed = await completeTask(task.id);
  } catch (err) {
    console.error('Task completion failed', err);
    toast('Unable to verify task with server', 'error');
    return;
  }
  if (!completed) return;
  markDone(task.id, true);
  setOnboardingStatus('Task confirmed. You can continue to the dashboard now.');
  if (active?.task === task) closeTaskWebview();
}

// --- the sync ------------------------------------------------------------------------

// The server's list replaces the local one; its running total is credited.
export async function syncTasksFromBackend() {
  if (!state.address || !canUseRemoteApi()) return;
  const address = state.address;
  const asked = network();
  const answer = record(await fetchJson(apiUrl('/api/tasks', { wallet: address, network: asked })));
  // Another wallet or network opened meanwhile: the answer is not this book's
  // (that network's next sync credits it to its own).
  if (state.address !== address || network() !== asked) return;
  const total = rewardTotal(answer.rewards, 'task');
  taskRecords.replaceCompleted(completedFromSync(answer.tasks));
  await applyBackendRewardDelta('task', total, 'backend_tasks');
  // The server's list and total say what stands: a task credited without it is dropped.
  await dropPending('task');
  rehydrateTasksUI();
  render();
}

addBackendSync(syncTasksFromBackend);

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', buildTaskButtons);
else buildTaskButtons();

registerFeature({
  actions: { runTask, closeTaskWebview, confirmTaskDone, openActiveTaskExternal },
  facilities: { rehydrateTasksUI, checkOnboardingUnlock, syncTasksFromBackend },
  hooks: { 'dashboard:restore': rehydrateTasksUI },
});
