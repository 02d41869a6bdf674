// The Settings tab's five sections, each built the first time it is opened:
// the profile, the security and wallet buttons, the preferences with the API
// endpoint of the selected network, and the danger zone.
import { getApiBase } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { runHook } from '../core/hooks.js';
import { alert } from '../view/dialogs.js';
import { toast } from '../view/toasts.js';
import { normalizeApiBase } from '../webapi/ledger-text.js';
import { runtimeLog } from '../view/runtime-log.js';
import { PROFILE_FIELDS, checkApiEndpoint, endpointKey, readSettings, writeSettings } from './settings-store.js';
import { getNetworkConfig, state } from '../core/state.js';
import { storage } from '../core/store.js';
import { NodeWallet } from '../wallet.js';
import { Worker } from '../worker.js';
import { showFieldError } from '../view/field-errors.js';

const byId = (id) => document.getElementById(id);

function element(tag, className, content) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (content !== undefined) el.textContent = content;
  return el;
}

// A button whose action the dispatcher runs, by the name of its declared action.
function actionButton(label, action, className = 'btn btn-ghost') {
  const button = element('button', className, label);
  button.type = 'button';
  button.setAttribute('onclick', `${action}()`);
  return button;
}

function buttons(...list) {
  const row = element('div', 'button-row');
  row.append(...list);
  return row;
}

// --- the sections -------------------------------------------------------------------

// Field, element, label, placeholder, input type.
const PROFILE_INPUTS = [
  ['username', 'input', 'Username', 'Username', 'text'],
  ['email', 'input', 'Email', 'Email', 'text'],
  ['avatar', 'input', 'Avatar', 'Avatar URL', 'text'],
  ['bio', 'textarea', 'Bio', 'Bio'],
  ['social', 'input', 'Social links', 'Social links (comma separated)', 'text'],
  ['interests', 'input', 'Interests', 'Interests', 'text'],
];

function buildProfile(section) {
  const { profile } = readSettings();
  for (const [field, tag, label, placeholder, type] of PROFILE_INPUTS) {
    const input = element(tag);
    input.id = `p_${field}`;
    if (type) input.type = type;
    if (tag === 'textarea') input.rows = 3;
    input.placeholder = placeholder;
    input.setAttribute('aria-label', placeholder);
    input.value = profile[field] ?? '';
    const name = element('label', 'field-label', label);
    name.htmlFor = input.id;
    section.append(name, input);
  }
  section.append(buttons(actionButton('Save Profile', 'saveProfile', 'btn btn-primary')));
}

function buildSecurity(section) {
  section.append(buttons(
    actionButton('Set / Change PIN', 'setPIN'),
    actionButton('Export Wallet', 'exportWallet'),
    actionButton('Backup Wallet', 'backupWallet'),
    actionButton('Restore Wallet', 'restoreWallet'),
    actionButton('Logout Sessions', 'logoutSessions'),
  ));
}

function buildWallet(section) {
  const row = element('div', 'summary-row');
  row.append(element('span', '', 'Address:'), element('strong', 'mono settings-address', NodeWallet.getAddress() || state.address || 'Not connected'));
  section.append(row, buttons(
    actionButton('Export Recovery Backup', 'exportWallet'),
    actionButton('Import Wallet', 'importWallet'),
    actionButton('Switch Network', 'switchNetwork'),
  ));
}

// The endpoint the selected network's input shows: the one saved for it,
// else the override for every network, else the API base in use.
function shownEndpoint() {
  for (const key of [endpointKey(state.network), 'api_base']) {
    const saved = storage.get(key);
    if (saved !== undefined && saved !== '') return saved;
  }
  return getApiBase();
}

// The built-in endpoint stands in the empty field, and in its name.
function showDefaultEndpoint(input) {
  const builtIn = normalizeApiBase(getNetworkConfig().api);
  input.placeholder = builtIn;
  input.setAttribute('aria-label', `API Endpoint (default ${builtIn})`);
}

function buildPreferences(section) {
  const label = element('label', 'check-row');
  const box = element('input');
  box.type = 'checkbox';
  box.id = 'notifToggle';
  box.checked = readSettings().preferences.notifications;
  box.addEventListener('change', () => toggleNotif(box));
  label.append(box, element('span', '', 'Enable Notifications'));
  const endpointLabel = element('label', 'field-label', 'API Endpoint');
  endpointLabel.htmlFor = 'apiBaseInput';
  const input = element('input', 'mono');
  input.id = 'apiBaseInput';
  input.type = 'url';
  showDefaultEndpoint(input);
  input.value = shownEndpoint();
  input.spellcheck = false;
  input.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    saveApiBase();
  });
  section.append(label, endpointLabel, input, buttons(
    actionButton('Save API Endpoint', 'saveApiBase', 'btn btn-primary'),
    actionButton('Reset to Default', 'resetApiBase'),
  ));
}

function buildDanger(section) {
  section.append(
    buttons(actionButton('Export Account Data', 'exportAccountData'), actionButton('Deactivate Account', 'deactivateAccount', 'btn btn-danger')),
  );
}

const BUILDERS = {
  profile: buildProfile,
  security: buildSecurity,
  walletSettings: buildWallet,
  preferences: buildPreferences,
  danger: buildDanger,
};

function buildSection(id) {
  const section = byId(id);
  if (!section || !Object.hasOwn(BUILDERS, id)) return;
  section.replaceChildren();
  BUILDERS[id](section);
}

// --- the operations --------------------------------------------------------------------

export function saveProfile() {
  const typed = {};
  // Stored as typed: nothing of the profile is shown or loaded anywhere, so
  // no text of it can do harm.
  for (const field of PROFILE_FIELDS) typed[field] = String(byId(`p_${field}`)?.value ?? '');
  const settings = readSettings();
  settings.profile = typed;
  writeSettings(settings);
  alert('Profile saved');
}

export function toggleNotif(box) {
  const on = Boolean(box?.checked);
  const settings = readSettings();
  settings.preferences.notifications = on;
  writeSettings(settings);
  toast(on ? 'Notifications Enabled' : 'Notifications Disabled', 'info');
  if (on) runHook('notify:allowed');
}

// The endpoint is kept for the selected network and used from now on by the
// dashboard's requests and the node engine; what the window may connect to
// stays as the host's security policy says.
export function saveApiBase() {
  const checked = checkApiEndpoint(byId('apiBaseInput')?.value);
  if (checked.error) {
    showFieldError(byId('apiBaseInput'), checked.error);
    toast(checked.error, 'error');
    return;
  }
  storage.set(endpointKey(state.network), checked.value);
  Worker.init(state, checked.value);
  runtimeLog(`API endpoint set to ${checked.value}`);
  toast('API endpoint saved', 'success');
}

export function resetApiBase() {
  storage.set(endpointKey(state.network), '');
  const builtIn = normalizeApiBase(getNetworkConfig().api);
  Worker.init(state, builtIn);
  runtimeLog(`API endpoint reset to ${builtIn}`);
  toast('API endpoint reset', 'success');
  if (byId('apiBaseInput')) buildSection('preferences');
}

// After a switch the endpoint field shows the new network's endpoint.
function showSwitchedEndpoint() {
  const input = byId('apiBaseInput');
  if (!input) return;
  showDefaultEndpoint(input);
  input.value = shownEndpoint();
}

registerFeature({
  actions: { saveProfile, toggleNotif, saveApiBase, resetApiBase },
  hooks: {
    'section:first-open': buildSection,
    'network:switch': showSwitchedEndpoint,
  },
});
