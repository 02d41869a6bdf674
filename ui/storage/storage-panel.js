// The "Add Storage" modal: picking the folder through the host, allocating a
// capacity with a stake, and opening the folder.
import { showBusy } from '../view/busy.js';
import { registerFeature } from '../core/features.js';
import { alert } from '../view/dialogs.js';
import { clearFieldError, showFieldError } from '../view/field-errors.js';
import { openExternal } from '../view/links.js';
import { toast } from '../view/toasts.js';
import { callHost, failureText, isDesktopMode } from '../core/host.js';
import { showTab } from '../view/navigation.js';
import { stakeFromFree } from '../core/money.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { syncStorageManifest } from './storage-index.js';
import { updateStorageUI } from './storage-labels.js';
import { readStorageStatus } from './storage-status.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';
import { groupedVelt } from '../core/format.js';

const byId = (id) => document.getElementById(id);

let opener = null; // where the focus goes back to when the modal closes
// A folder chosen in the open modal: it becomes the storage folder when the
// allocation goes through with it, and closing the modal forgets it, so the
// folder shown is always the one allocated.
let chosen = null;

const modalOpen = () => byId('storageModal')?.classList.contains('hidden') === false;

function closeStorageModal() {
  const modal = byId('storageModal');
  if (!modal || modal.classList.contains('hidden')) return;
  chosen = null;
  modal.classList.add('hidden');
  if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
  opener = null;
}

// The modal lives in the node tab: it is shown there, whichever tab asked.
function showStorageModal(focusId) {
  const modal = byId('storageModal');
  if (!modal) {
    toast('Storage modal is unavailable', 'error');
    return false;
  }
  if (modal.closest('.tab:not(.active)')) showTab('node');
  const path = byId('storagePathInput');
  if (path) {
    path.value = state.storagePath || '';
    clearFieldError(path);
  }
  if (modal.classList.contains('hidden')) {
    opener = document.activeElement;
    chosen = null;
    newAttempt();
  }
  modal.classList.remove('hidden');
  byId(focusId)?.focus();
  return true;
}

export function openStorageModal() {
  showStorageModal('storageInput');
}

export function openStakeModal() {
  showStorageModal('stakeInput');
}

// Where the host has no window for a folder dialog (the headless bridge),
// the folder's path is typed into the modal's field and the host checks it.
let typedFolders = false;

const FOLDER_PROBLEMS = {
  STORAGE_PATH_REQUIRED: 'Folder: enter the full path of the storage folder',
  FOLDER_NOT_ABSOLUTE: 'Folder: enter its full path, starting with / or ~/',
  NOT_A_FOLDER: 'Folder: this path is a file, not a folder',
  FOLDER_NOT_WRITABLE: 'Folder: this app cannot write there',
  FOLDER_NAME_NOT_UTF8: 'Folder: this name cannot be read',
};

function allowTypedFolder() {
  typedFolders = true;
  const input = byId('storagePathInput');
  if (!input) return;
  input.readOnly = false;
  input.placeholder = 'Full path, e.g. ~/Veltrane Storage';
  const hint = byId('storagePathHint');
  if (hint) hint.hidden = false;
  input.focus();
}

// A typed path not yet checked: the field's text when it differs from the
// folder in use.
function typedFolderPending() {
  if (!typedFolders) return false;
  const typed = String(byId('storagePathInput')?.value ?? '').trim();
  return typed !== '' && typed !== (chosen || state.storagePath || '');
}

// Checks the typed path with the host: true when it is taken as the chosen
// folder, false with the host's reason beside the field.
async function useTypedFolder() {
  const input = byId('storagePathInput');
  clearFieldError(input);
  let folder;
  try {
    folder = await callHost('storage_check_folder', { path: String(input.value).trim() });
  } catch (err) {
    showFieldError(input, FOLDER_PROBLEMS[failureText(err)] ?? `Folder: ${failureText(err)}`);
    input.focus();
    return false;
  }
  if (typeof folder !== 'string') throw new TypeError('The folder check answered something other than a folder path');
  chosen = folder;
  input.value = folder;
  runtimeLog(`Storage folder set to ${folder}`);
  return true;
}

// The chosen folder, or undefined when the dialog was cancelled. Other
// failures of the host go to the caller.
export async function pickStorageFolder() {
  if (!isDesktopMode()) {
    toast('Folder picker is only available in the desktop app', 'error');
    return undefined;
  }
  if (typedFolders) {
    if (typedFolderPending()) return (await useTypedFolder()) ? chosen : undefined;
    allowTypedFolder();
    return undefined;
  }
  let folder;
  try {
    folder = await callHost('pick_storage_folder');
  } catch (err) {
    const code = failureText(err);
    if (code === 'NO_NATIVE_DIALOG') {
      allowTypedFolder();
      return undefined;
    }
    if (code !== 'DIALOG_CANCELLED') throw err;
    folder = undefined;
  }
  if (folder === undefined || folder === null || folder === '') {
    toast('Folder selection cancelled', 'error');
    return undefined;
  }
  if (typeof folder !== 'string') throw new TypeError('The folder picker answered something other than a folder path');
  if (modalOpen()) {
    chosen = folder;
  } else {
    state.storagePath = folder;
    storage.set('storage_path', folder);
  }
  const input = byId('storagePathInput');
  if (input) input.value = folder;
  render();
  runtimeLog(`Storage folder set to ${folder}`);
  toast('Storage folder selected', 'success');
  return folder;
}

export async function openStorageFolder() {
  const folder = state.storagePath;
  if (!folder) {
    toast('No storage folder allocated yet', 'error');
    return;
  }
  try {
    if (isDesktopMode()) {
      await callHost('open_storage_folder', { path: folder });
      runtimeLog(`Opened storage folder ${folder}`);
    } else {
      await openExternal(folder);
    }
  } catch (err) {
    console.warn('The storage folder could not be opened', err);
    toast('Unable to open storage folder', 'error');
  }
}

// A field of the modal as a number; an empty field counts 0.
function amountIn(id) {
  const text = String(byId(id)?.value ?? '').trim();
  return text === '' ? 0 : Number(text);
}

let allocating = false;

// One allocation attempt: Confirm pressed with the modal's values. Its
// capacity and stake count once, at once, and stand whatever happens next;
// pressing Confirm again with the same values after the host's step failed
// retries that step without counting them again. Other values, or the modal
// opened anew, make a new attempt, which counts as well. Only a capacity the disk
// cannot give is taken back: the host refused it, and the network must not
// be told of it. Staked VELT never goes back to the balance.
let attempt = null; // { add, stake, capacityCounted } of the attempt under way

function newAttempt() {
  attempt = null;
}

function countCapacity(add) {
  state.storage = Number(state.storage) + add;
  storage.set('storage', state.storage);
  attempt.capacityCounted = true;
}

// False when the stake was refused (another page spent the balance first):
// then nothing counts.
async function count(add, stake) {
  attempt = { add, stake, capacityCounted: false };
  countCapacity(add);
  if (!(stake > 0) || (await stakeFromFree(stake, 'storage'))) return true;
  takeBackCapacity();
  newAttempt();
  return false;
}

function takeBackCapacity() {
  if (!attempt?.capacityCounted) return;
  state.storage = Math.max(0, Number(state.storage) - attempt.add);
  storage.set('storage', state.storage);
  attempt.capacityCounted = false;
}

// The host records the new total capacity in the folder; false when it
// refused, or no folder was chosen.
async function allocateOnHost() {
  if (!chosen && !state.storagePath && !typedFolders) await pickStorageFolder();
  const folder = chosen || state.storagePath;
  if (!folder) {
    if (typedFolders) {
      allowTypedFolder();
      showFieldError(byId('storagePathInput'), FOLDER_PROBLEMS.STORAGE_PATH_REQUIRED);
    }
    toast('Select a storage folder before allocating', 'error');
    return false;
  }
  let answer;
  try {
    answer = await callHost('storage_allocate', { capacityGb: Math.round(Number(state.storage)), path: folder });
  } catch (err) {
    const room = /^NOT_ENOUGH_SPACE_(\d+)$/.exec(failureText(err));
    const message = room
      ? `Not enough disk space: ${Math.round(Number(state.storage))} GB asked, ${room[1]} GB available in this folder`
      : `Storage allocation failed: ${failureText(err)}`;
    if (room) takeBackCapacity();
    runtimeLog(message);
    toast(message, 'error');
    render();
    return false;
  }
  // The host recorded the folder: from here it is the storage folder.
  state.storagePath = folder;
  storage.set('storage_path', folder);
  chosen = null;
  if (answer === undefined || answer === null) {
    runtimeLog('Storage allocation did not return a status');
    return true;
  }
  const status = readStorageStatus(answer);
  state.storage = status.capacityGb || state.storage;
  state.storagePath = status.path ?? state.storagePath;
  state.storageUsedBytes = status.bytesUsed ?? 0;
  storage.set('storage', state.storage);
  storage.set('storage_path', state.storagePath);
  storage.set('storage_used_bytes', state.storageUsedBytes);
  return true;
}

async function carryThrough(add, stake) {
  if (isDesktopMode() && !(await allocateOnHost())) return;
  await syncStorageManifest();
  newAttempt();
  runtimeLog(`Allocated ${add}GB and staked ${stake.toFixed(2)} VELT`);
  toast(`Allocated ${add} GB storage`, 'success');
  render();
  updateStorageUI();
  for (const id of ['storageInput', 'stakeInput']) if (byId(id)) byId(id).value = '';
  closeStorageModal();
}

function refuseStake() {
  showFieldError(byId('stakeInput'), `Stake: more than your balance of ${groupedVelt(state.balance, 2)}`);
  alert('Insufficient balance');
}

export async function confirmStorage() {
  if (allocating) return;
  const add = amountIn('storageInput');
  const stake = amountIn('stakeInput');
  const addValid = add > 0 && Number.isFinite(add);
  const stakeValid = stake > 0 && Number.isFinite(stake);
  if (!addValid || !stakeValid) {
    // Each value that is wrong says so beside its field.
    if (!addValid) showFieldError(byId('storageInput'), 'Capacity to add: enter a number of GB above 0');
    if (!stakeValid) showFieldError(byId('stakeInput'), 'Stake: enter an amount of VELT above 0');
    alert('Invalid values');
    return;
  }
  const retry = attempt !== null && attempt.add === add && attempt.stake === stake;
  if (!retry && stake > Number(state.balance)) return refuseStake();
  // A typed folder is checked before anything counts.
  if (typedFolderPending() && !(await useTypedFolder())) return;
  if (!retry && !(await count(add, stake))) {
    render();
    return refuseStake();
  }
  if (retry && !attempt.capacityCounted) countCapacity(add);
  render();
  allocating = true;
  const done = showBusy(byId('confirmStorageBtn'), 'Allocating…');
  try {
    await carryThrough(add, stake);
  } catch (err) {
    console.error('Storage allocation failed', err);
    toast('Storage allocation failed', 'error');
  } finally {
    allocating = false;
    done();
  }
}

function reportHostFailure(err) {
  console.error('The folder check failed', err);
  toast('Storage folder check failed', 'error');
}

// Escape and the close button hide the modal; the focus goes back.
function installModalKeys() {
  const modal = byId('storageModal');
  if (!modal) return;
  byId('storagePathInput')?.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !typedFolders) return;
    event.preventDefault();
    useTypedFolder().then((taken) => { if (taken) toast('Storage folder selected', 'success'); }).catch(reportHostFailure);
  });
  modal.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || modal.classList.contains('hidden')) return;
    event.preventDefault();
    closeStorageModal();
  });
  for (const button of modal.querySelectorAll('[data-close]')) {
    button.addEventListener('click', () => {
      chosen = null;
      opener?.focus?.();
      opener = null;
    });
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', installModalKeys);
else installModalKeys();

registerFeature({
  actions: { openStorageModal, openStakeModal, pickStorageFolder, openStorageFolder, confirmStorage },
});
