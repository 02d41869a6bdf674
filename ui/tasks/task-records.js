// What the page remembers of the tasks, per wallet: the ones completed
// ("tasks::{address}") and the ones opened ("task_attempts::{address}").
// Without an unlocked wallet both read as empty and nothing is written.
import { ONBOARDING_TASKS } from './task-table.js';
import { composeKey, storage, writeJson } from '../core/store.js';

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// A stored record by its key; text that is not a JSON object reads as empty
// and is told to `onDamage` (the next write replaces it: the server's task
// sync can always rebuild it).
function readRecord(key, onDamage) {
  const text = storage.get(key);
  if (text === undefined) return {};
  try {
    const value = JSON.parse(text);
    if (isRecord(value)) return value;
    onDamage?.(key, new TypeError('the stored value is not a record'));
  } catch (err) {
    onDamage?.(key, err);
  }
  return {};
}

export function createTaskRecords({ address, onDamage }) {
  const completedKey = () => composeKey('tasks', address());
  const attemptsKey = () => composeKey('task_attempts', address());
  const records = {
    completed() {
      return address() ? readRecord(completedKey(), onDamage) : {};
    },
    attempts() {
      return address() ? readRecord(attemptsKey(), onDamage) : {};
    },
    isCompleted(id) {
      return records.completed()[id]?.completed === true;
    },
    wasOpened(id) {
      return records.attempts()[id]?.opened === true;
    },
    recordAttempt(id, now = Date.now()) {
      if (!address()) return;
      writeJson(attemptsKey(), { ...records.attempts(), [id]: { opened: true, timestamp: now } });
    },
    recordCompleted(id, timestamp) {
      if (!address()) return;
      writeJson(completedKey(), { ...records.completed(), [id]: { completed: true, rewarded: true, timestamp } });
    },
    replaceCompleted(record) {
      if (!address()) return;
      writeJson(completedKey(), record);
    },
    // Where the first-run gate stands: some onboarding task completed, opened.
    onboardingProgress() {
      const completed = records.completed();
      const attempts = records.attempts();
      return {
        completed: ONBOARDING_TASKS.some((t) => completed[t.id]?.completed === true),
        attempted: ONBOARDING_TASKS.some((t) => attempts[t.id]?.opened === true),
      };
    },
  };
  return records;
}

// The task sync's answer as the local record: one entry per task listed as
// completed. Anything but a list of tasks is a malformed answer.
export function completedFromSync(tasks, now = Date.now()) {
  if (!Array.isArray(tasks)) throw new TypeError('the task list is not a list');
  const record = {};
  for (const task of tasks) {
    if (!isRecord(task) || typeof task.id !== 'string' || task.id === '' || task.completed !== true) continue;
    const at = typeof task.completedAt === 'number' && Number.isFinite(task.completedAt) ? task.completedAt : now;
    record[task.id] = { completed: true, rewarded: true, timestamp: at };
  }
  return record;
}

// The gate's button and status line for where it stands.
export function onboardingUnlock({ remote, completed, attempted }) {
  if (!remote) return { enabled: true, status: 'Desktop local mode detected. You can continue to the dashboard.' };
  if (completed) return { enabled: true, status: 'At least one onboarding task is confirmed. Continue to the dashboard.' };
  if (attempted) return { enabled: true, status: 'A task link was opened. If you already followed or subscribed, you can continue.' };
  return { enabled: false, status: 'Open one task and confirm it here to continue.' };
}
