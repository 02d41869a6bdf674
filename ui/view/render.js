// The render pass: the state projected onto every target the page has. DOM
// writes of the dashboard's figures happen here and nowhere else.
import { deployment } from '../deployment.js';
import { registerFeature } from '../core/features.js';
import { attempt } from '../core/report.js';
import { fixed2, fixed6, formatBytes, groupedVelt, hoursAndMinutes, shortAddress } from '../core/format.js';
import { runHook } from '../core/hooks.js';
import { setAttribute, setText } from './dom-write.js';
import { nodeContactText } from './node-contact.js';
import { nodeEarningText } from '../core/rewards.js';
import { publishNodeSample } from '../core/node-sample.js';
import { NETWORKS, nodeIdentity, state, syncPublicNodeSnapshot } from '../core/state.js';

const byId = (id) => document.getElementById(id);
const all = (selector) => document.querySelectorAll(selector);

function setAll(selector, text) {
  for (const el of all(selector)) setText(el, text);
}

// An amount shown with 2 decimals, its full figure in the tooltip.
function setAmount(el, amount) {
  setText(el, fixed2(amount));
  setAttribute(el, 'title', groupedVelt(amount, 6));
}
const setAllAmounts = (selector, amount) => { for (const el of all(selector)) setAmount(el, amount); };

// Modules with figures of their own (referral codes, assets, the node chart,
// the faucet, node kinds, quotes, feeds) add a listener to the hook
// 'render:<target>'; it is called with the state at that target's place in
// the pass below. The hook point reports a failing listener itself.
function renderTarget(target) {
  runHook(`render:${target}`, state);
}

// Every target is drawn on its own: one that fails is reported (once while it
// keeps failing) and the pass goes on with the next.
const draw = (name, work) => attempt(`Render ${name}`, work);

export function renderNetwork() {
  draw('network label', () => {
    const network = NETWORKS[state.network] || NETWORKS.testnet;
    setAll('.networkLabel', network.label);
  });
}

function storagePathLabel() {
  if (state.storagePath) return state.storagePath;
  return Number(state.storage) > 0 ? 'Allocated (default path)' : 'Not allocated';
}

// The node's status line, wherever the page shows it.
function drawNodeContact() {
  const text = nodeContactText({
    running: state.nodeRunning === true,
    paused: state.storagePaused === true,
    networkUsed: typeof window.Worker?.usesNetwork === 'function' && window.Worker.usesNetwork(),
    reporting: typeof window.Worker?.reporting !== 'function' || window.Worker.reporting(),
    ackAt: state.networkAckAt,
    offlineSince: state.networkOfflineSince,
  });
  setText(byId('nodeNetworkStatus'), text);
  // Under "Stopped" the tile needs no second word for it.
  setText(byId('nodeStatusDetail'), state.nodeRunning === true ? text : '');
  byId('nodeNetworkStatus')?.classList.toggle('status-offline', typeof state.networkOfflineSince === 'number' && state.nodeRunning === true);
}

// Credits the network has not given are shown apart from the balance.
const pendingText = () => (Number(state.pendingCredit) > 0 ? `+${fixed2(state.pendingCredit)} VELT pending, not confirmed by the network` : '');

function drawOverviewTiles() {
  setText(byId('walletBalance'), `${fixed6(state.balance)} VELT`);
  setText(byId('walletPendingDetail'), pendingText());
  setText(byId('nodeStatus'), state.nodeRunning ? 'Running' : 'Stopped');
  drawNodeContact();
  setText(byId('allocatedStorage'), `${state.storage} GB`);
}

export function updateUI() {
  draw('overview tiles', drawOverviewTiles);
}

// The full address on hover, wherever it is shown cut short.
function setAddress(el, address) {
  setText(el, address || 'Not connected');
  setAttribute(el, 'title', address || null);
}

// The public node snapshot, drawn as a target of its own (also at the dashboard's start).
export function renderSnapshot() {
  draw('public node snapshot', syncPublicNodeSnapshot);
}

const activity = (active) => (active ? 'Running' : 'Inactive');

// The node's figures from one sample (core/node-sample.js), drawn in place
// whenever one is published.
function drawNodeFigures(sample) {
  draw('node details', () => {
    const uptime = `${fixed2(sample.uptime)}h`;
    const readable = hoursAndMinutes(sample.uptime);
    for (const el of [...all('.node-detail-uptime'), byId('uptime'), byId('runtime')]) {
      setText(el, uptime);
      setAttribute(el, 'title', readable);
    }
    setAll('.node-detail-peers', String(sample.peers));
  });
  draw('rewards', () => {
    setAll('.earned', fixed6(sample.earned));
    setAll('.claimable', fixed6(sample.claimable));
  });
  drawEarning(sample.uptime);
  draw('peers', () => setText(byId('peers'), String(sample.peers)));
  draw('blocks', () => setText(byId('blocks'), String(sample.blocks)));
}

// What the node earns now, and why (the engine's own rate).
function drawEarning(uptime = state.uptime) {
  draw('earning', () => setText(byId('nodeEarning'), nodeEarningText({ ...state, uptime })));
}

export function render() {
  drawEarning();
  draw('wallet address', () => setAll('.walletAddress', shortAddress(state.address)));
  renderTarget('referral-codes');
  renderTarget('assets');
  draw('node identity', () => {
    for (const el of [byId('nodeAddressValue'), ...all('.node-detail-address')]) if (el) setAddress(el, state.address);
    const identity = nodeIdentity();
    for (const el of [byId('nodeIdentityValue'), ...all('.node-detail-id')]) {
      if (!el) continue;
      setText(el, identity);
      setAttribute(el, 'title', identity);
    }
  });
  draw('links', () => {
    const source = deployment.links.sourceRepository;
    for (const link of [byId('nodeSourceLink'), ...all('.node-task-source-link')]) setAttribute(link, 'href', source);
    setAttribute(byId('nodeWebsiteLink'), 'href', deployment.links.website);
  });
  draw('node kind status', () => {
    setText(byId('engagementStatus'), activity(state.engagementActive));
    setText(byId('veltclickTaskStatus'), activity(state.veltclickActive));
    setAll('.node-detail-genesis-status', activity(state.genesisActive));
    setAll('.node-detail-network-status', activity(state.networkTestActive));
  });
  draw('balances', () => {
    setAllAmounts('.balance', state.balance);
    setAmount(byId('sideBalance'), state.balance);
    setAllAmounts('.stake', state.staked);
    setAmount(byId('sideStake'), state.staked);
    for (const el of all('.node-detail-stake')) {
      setText(el, `${fixed2(state.staked)} VELT`);
      setAttribute(el, 'title', groupedVelt(state.staked, 6));
    }
    setAll('.pendingCredit', fixed2(state.pendingCredit));
    for (const row of all('.pending-row')) row.classList.toggle('hidden', !(Number(state.pendingCredit) > 0));
  });
  draw('storage value', () => setAll('[data-storage-value]', String(state.storage)));
  renderSnapshot();
  // The node's figures: its tiles (below) and the node chart take them from the sample.
  publishNodeSample();
  draw('downtime', () =>
    setText(byId('downtime'), state.nodeRunning ? '0m' : `${Math.floor(Number(state.downtimeMinutes) || 0)}m`));
  draw('storage', () => {
    const pathLabel = storagePathLabel();
    for (const el of all('.storagePath')) {
      setText(el, pathLabel);
      setAttribute(el, 'title', pathLabel);
    }
    setAll('.usedSpace', formatBytes(state.storageUsedBytes));
    setText(byId('storageIndexedFiles'), String(state.storageIndexedFiles));
  });
  renderTarget('faucet');
  renderTarget('node-kinds');
  draw('storage stop button', () => byId('stopStorageTaskBtn')?.classList.toggle('danger-active', !!state.nodeRunning));
  updateUI();
  renderTarget('quotes');
  renderTarget('feeds');
  renderNetwork();
}

registerFeature({ facilities: { render, updateUI, renderNetwork }, hooks: { 'node:sample': drawNodeFigures } });
