// The storage node's status and its start/pause/resume button.
import { state } from '../core/state.js';

export function storageLabels(running, paused) {
  if (!running) return { status: 'Stopped', toggle: '▶ Start' };
  return paused ? { status: 'Paused', toggle: '▶ Resume' } : { status: 'Running', toggle: '⏸ Pause' };
}

export function updateStorageUI() {
  const { status, toggle } = storageLabels(state.nodeRunning === true, state.storagePaused === true);
  const statusEl = document.getElementById('storageStatus');
  if (statusEl && statusEl.textContent !== status) statusEl.textContent = status;
  const button = document.getElementById('storageToggle');
  if (button && button.textContent !== toggle) button.textContent = toggle;
}
