// The host's storage status (allocation and folder usage), read at the
// dashboard's start and after an allocation.
import { addHook } from '../core/hooks.js';
import { registerFeature } from '../core/features.js';
import { callHost, isDesktopMode } from '../core/host.js';
import { render, updateUI } from '../view/render.js';
import { isCount, loadRemoteStorageManifest, syncStorageManifest } from './storage-index.js';
import { updateStorageUI } from './storage-labels.js';
import { state } from '../core/state.js';
import { readNumber, storage } from '../core/store.js';

// A status record's members, each undefined when absent. A member of another
// type than the host writes is a malformed answer, said as such.
export function readStorageStatus(answer) {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) {
    throw new TypeError('The storage status from the host is not a record');
  }
  const member = (name, valid, kind) => {
    const value = answer[name];
    if (value === undefined || value === null) return undefined;
    if (!valid(value)) throw new TypeError(`The storage status from the host is malformed: ${name} is not ${kind}`);
    return value;
  };
  return {
    capacityGb: member('capacity_gb', isCount, 'a whole number'),
    path: member('path', (v) => typeof v === 'string', 'text'),
    bytesUsed: member('bytes_used', isCount, 'a whole number'),
  };
}

function refresh() {
  updateStorageUI();
  updateUI();
  render();
}

function keepStatus(capacity, folder, bytes) {
  state.storage = capacity;
  state.storagePath = folder;
  state.storageUsedBytes = bytes;
  storage.set('storage', capacity);
  storage.set('storage_path', folder);
  storage.set('storage_used_bytes', bytes);
}

// A failure of the command itself goes to the caller (at the dashboard's
// start, the one error report).
export async function loadStorageStatus() {
  if (!isDesktopMode()) {
    await loadRemoteStorageManifest();
    return;
  }
  const answer = await callHost('storage_status');
  if (answer === undefined || answer === null) {
    const folder = storage.get('storage_path');
    if (folder) {
      state.storage = readNumber('storage', 0);
      state.storagePath = folder;
      state.storageUsedBytes = readNumber('storage_used_bytes', 0);
      refresh();
    }
    return;
  }
  const status = readStorageStatus(answer);
  const folder = status.path || storage.get('storage_path') || '';
  keepStatus(status.capacityGb ?? 0, folder, status.bytesUsed ?? 0);
  refresh();
  await syncStorageManifest().catch((err) => {
    console.warn('Storage manifest sync failed', err);
    return loadRemoteStorageManifest();
  });
}

registerFeature({ facilities: { loadStorageStatus } });

addHook('dashboard:background', loadStorageStatus);
addHook('dashboard:background', loadRemoteStorageManifest);
