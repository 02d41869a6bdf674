// The render pass: the state projected onto every target the page has. DOM
// writes of the dashboard's figures happen here and nowhere else.
import { deployment } from './deployment.js';
import { fixed2, fixed6, formatBytes, shortAddress } from './format.js';
import { NETWORKS, nodeIdentity, state, syncPublicNodeSnapshot } from './state.js';

const byId = (id) => document.getElementById(id);
const all = (selector) => document.querySelectorAll(selector);

function setText(target, text) {
  if (target && target.textContent !== text) target.textContent = text;
}
function setAll(selector, text) {
  for (const el of all(selector)) setText(el, text);
}

// Parts built later add their own targets (referrals, assets, faucet, charts,
// node kinds) through this list, in the order they take in the pass.
const extraTargets = [];
export function addRenderTarget(name, fn) {
  extraTargets.push({ name, fn });
}

function runExtra(name) {
  for (const t of extraTargets) if (t.name === name) t.fn(state);
}

export function renderNetwork() {
  const network = NETWORKS[state.network] || NETWORKS.testnet;
  setAll('.networkLabel', network.label);
}

function storagePathLabel() {
  if (state.storagePath) return state.storagePath;
  return Number(state.storage) > 0 ? 'Allocated (default path)' : 'Not allocated';
}

export function updateUI() {
  setText(byId('walletBalance'), `${fixed6(state.balance)} VELT`);
  setText(byId('nodeStatus'), state.nodeRunning ? 'Running' : 'Stopped');
  setText(byId('allocatedStorage'), `${state.storage} GB`);
}

export function render() {
  const address = state.address;
  setAll('.walletAddress', shortAddress(address));
  runExtra('referral-codes');
  runExtra('assets');
  setText(byId('nodeAddressValue'), address || 'Not connected');
  setAll('.node-detail-address', address || 'Not connected');
  const identity = nodeIdentity();
  setText(byId('nodeIdentityValue'), identity);
  setAll('.node-detail-id', identity);
  const source = deployment.links.sourceRepository;
  for (const link of [byId('nodeSourceLink'), ...all('.node-task-source-link')]) if (link) link.href = source;
  if (byId('nodeWebsiteLink')) byId('nodeWebsiteLink').href = deployment.links.website;
  const activity = (active) => (active ? 'Running' : 'Inactive');
  setText(byId('engagementStatus'), activity(state.engagementActive));
  setText(byId('veltclickTaskStatus'), activity(state.veltclickActive));
  setAll('.node-detail-genesis-status', activity(state.genesisActive));
  setAll('.node-detail-network-status', activity(state.networkTestActive));
  setAll('.balance', fixed2(state.balance));
  setText(byId('sideBalance'), fixed2(state.balance));
  setAll('.stake', fixed2(state.staked));
  setText(byId('sideStake'), fixed2(state.staked));
  setAll('.node-detail-stake', `${fixed2(state.staked)} VELT`);
  setAll('.node-detail-peers', String(state.peers));
  const uptime = `${fixed2(state.uptime)}h`;
  setAll('.node-detail-uptime', uptime);
  setText(byId('uptime'), uptime);
  setText(byId('runtime'), uptime);
  setAll('[data-storage-value]', String(state.storage));
  setAll('.earned', fixed6(state.earned));
  setAll('.claimable', fixed6(state.claimable));
  syncPublicNodeSnapshot();
  runExtra('node-chart');
  setText(byId('peers'), String(state.peers));
  setText(byId('blocks'), String(state.blocks));
  setText(byId('downtime'), state.nodeRunning ? '0m' : `${Math.floor(Number(state.downtimeMinutes) || 0)}m`);
  const pathLabel = storagePathLabel();
  for (const el of all('.storagePath')) {
    setText(el, pathLabel);
    el.title = pathLabel;
  }
  const used = formatBytes(state.storageUsedBytes);
  setAll('.usedSpace', used);
  setText(byId('storageIndexedFiles'), String(state.storageIndexedFiles));
  runExtra('faucet');
  runExtra('node-kinds');
  byId('stopStorageTaskBtn')?.classList.toggle('danger-active', !!state.nodeRunning);
  updateUI();
  runExtra('quotes');
  runExtra('feeds');
  renderNetwork();
}
