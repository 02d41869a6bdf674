// The storage folder's file index: the host indexes the folder, the page
// keeps its totals (files, bytes) and exchanges them with the network's
// storage manifest.
import { apiUrl, canUseRemoteApi, fetchJson, jsonPost, record } from '../webapi/api.js';
import { showBusy } from '../view/busy.js';
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { formatBytes } from '../core/format.js';
import { callHost, isDesktopMode } from '../core/host.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';
import { Worker } from '../worker.js';

// A count from the host or the network: a whole number, never negative.
export const isCount = (value) => Number.isSafeInteger(value) && value >= 0;

// An index entry's size: "size_bytes", else "sizeBytes", else nothing.
function sizeOf(entry) {
  const holder = record(entry);
  for (const name of ['size_bytes', 'sizeBytes']) if (isCount(holder[name])) return holder[name];
  return 0;
}

const network = () => state.network || 'testnet';

// The node the manifest belongs to: the stored id, else the engine's.
function manifestNodeId() {
  const stored = storage.get('node_id');
  if (stored) return stored;
  try {
    return Worker.NodeIdentity.getNodeId() || '';
  } catch (err) {
    console.warn('The node id is unavailable', err);
    return '';
  }
}

function keepTotals(files, bytes) {
  state.storageIndexedFiles = files;
  state.storageUsedBytes = bytes;
  storage.set('storage_indexed_files', files);
  storage.set('storage_used_bytes', bytes);
}

// Bumped by every local index: a remote manifest asked for before it is
// older than what the host just counted, and is not applied.
let localIndexes = 0;

export async function loadRemoteStorageManifest() {
  const nodeId = manifestNodeId();
  if (!nodeId || !canUseRemoteApi()) return;
  const asked = localIndexes;
  try {
    const body = record(await fetchJson(apiUrl('/api/storage/manifest', { nodeId, network: network() })));
    const files = body.totalFiles ?? 0;
    const bytes = body.totalBytes ?? 0;
    if (!isCount(files) || (!isDesktopMode() && !isCount(bytes))) throw new TypeError('the manifest totals are not counts');
    if (isDesktopMode() && asked !== localIndexes) return;
    state.storageIndexedFiles = files;
    storage.set('storage_indexed_files', files);
    // On the desktop the used space is the host's to say.
    if (!isDesktopMode()) {
      state.storageUsedBytes = bytes;
      storage.set('storage_used_bytes', bytes);
    }
    render();
  } catch (err) {
    console.warn('Failed to load storage manifest', err);
  }
}

// The host's index of the folder, with its totals kept; undefined when there
// is no folder or no index. A failure of the command goes to the caller.
async function indexLocally() {
  if (!state.storagePath) {
    toast('Select a storage folder before syncing', 'error');
    runtimeLog('Storage index sync skipped because no storage folder is allocated');
    return undefined;
  }
  const files = await callHost('storage_index_files');
  if (!Array.isArray(files)) {
    runtimeLog('Storage index unavailable: file scan failed');
    return undefined;
  }
  const bytes = files.reduce((sum, entry) => sum + sizeOf(entry), 0);
  localIndexes += 1;
  keepTotals(files.length, bytes);
  runtimeLog(`Local index synced: ${files.length} files, ${formatBytes(bytes)}`);
  render();
  return { files, bytes };
}

async function runSync() {
  const done = showBusy(document.getElementById('syncStorageManifestBtn'), 'Indexing…');
  try {
    let local = null;
    if (isDesktopMode()) {
      local = await indexLocally();
      if (!local) return undefined;
    }
    if (!canUseRemoteApi()) {
      if (!isDesktopMode()) await loadRemoteStorageManifest();
      runtimeLog('Storage index sync skipped because remote API is unavailable');
      return undefined;
    }
    if (!local) {
      await loadRemoteStorageManifest();
      return undefined;
    }
    const nodeId = manifestNodeId();
    if (!nodeId) {
      runtimeLog('Storage index sync skipped because node ID is unavailable');
      return undefined;
    }
    let answer;
    try {
      answer = await fetchJson(apiUrl('/api/storage/manifest'), jsonPost({ nodeId, network: network(), files: local.files }));
    } catch (err) {
      console.warn('Storage manifest post failed', err);
      runtimeLog('Remote storage sync unavailable; local index retained');
      return undefined;
    }
    const manifest = record(record(answer).manifest);
    const files = isCount(manifest.totalFiles) ? manifest.totalFiles : local.files.length;
    const bytes = isCount(manifest.totalBytes) ? manifest.totalBytes : local.bytes;
    keepTotals(files, bytes);
    runtimeLog(`Storage index synced: ${files} files, ${formatBytes(bytes)}`);
    render();
    return manifest;
  } finally {
    done();
  }
}

// One sync at a time: asked for while one runs, one more runs after it (the
// folder may have changed meanwhile); every caller waiting then shares it.
let running = null;
let queued = null;

export function syncStorageManifest() {
  if (!running) {
    running = runSync().finally(() => { running = null; });
    return running;
  }
  if (!queued) {
    queued = running.catch(() => {}).then(() => {
      queued = null;
      return syncStorageManifest();
    });
  }
  return queued;
}

registerFeature({ actions: { syncStorageManifest }, facilities: { loadRemoteStorageManifest } });
