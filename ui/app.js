// The dashboard page's entry: loads the modules, builds the state, installs
// the page facilities and shows the lock screen.
import { bindEnterKeys, dispatchInlineAction, installActionDispatcher } from './actions.js';
import { startDashboard } from './dashboard.js';
import {
  alert, copyText, installGlobalErrorReport, openExternal, openModal, reportUiError, showSecretDialog, toast, uiConfirm,
} from './feedback.js';
import { invokeSafe, isDesktopMode } from './host.js';
import {
  confirmBackup, continueIntoApp, createWallet, installPinFields, logout, onRecoverWallet, onUnlockWallet, setRoutes,
  showRecovery,
} from './lock.js';
import { NARROW_WIDTH, initMobileNav, installSwipeNavigation, showTab, syncActiveNav, toggleNav } from './navigation.js';
import { NetworkManager, switchNetwork } from './network.js';
import { render, renderNetwork, updateUI } from './render.js';
import {
  NETWORKS, NodeRegistry, RewardLedger, getNetworkConfig, hydrate, loadState, rereadRuntimeFields, state, watch,
} from './state.js';
import { storage } from './store.js';
import { NodeWallet } from './wallet.js';

const byId = (id) => document.getElementById(id);

// Actions whose parts are not built yet say so instead of failing.
const NOT_YET = [
  'toggleStorage', 'stopStorageTask', 'openStakeModal', 'openStorageModal', 'pickStorageFolder', 'openStorageFolder',
  'confirmStorage', 'syncStorageManifest', 'startEngagementNode', 'stopEngagementNode', 'startGenesisNode',
  'stopGenesisNode', 'startNetworkTestNode', 'stopNetworkTestNode', 'stakeGenesisNode', 'stakeNetworkTestNode',
  'clearNodeLogs', 'startVeltClick', 'toggleVeltClick', 'stopVeltClick', 'runTask', 'finishOnboarding',
  'closeTaskWebview', 'confirmTaskDone', 'openActiveTaskExternal', 'claimRewards', 'stake', 'sendVELT',
  'requestTestnetFaucet', 'exportWallet', 'importWallet', 'restoreWallet', 'backupWallet', 'setPIN', 'logoutSessions',
  'activateReferral', 'copyRef', 'toggleSection', 'toggleNotif', 'saveApiBase', 'resetApiBase', 'saveProfile',
  'deactivateAccount', 'exportAccountData', 'updateNode', 'openNodeExplorer', 'walkthrough_steps',
];
for (const name of NOT_YET) window[name] = () => toast('This feature is not available in this build yet', 'info');

Object.assign(window, {
  createWallet, unlockWallet: onUnlockWallet, unlock: onUnlockWallet, recoverWallet: onRecoverWallet, confirmBackup,
  showRecovery, showTab, toggleNav, logout, switchNetwork, toast, alert, openModal, showSecretDialog, uiConfirm,
  copyText, openExternal, reportUiError, dispatchInlineAction, invokeSafe, startDashboard, continueIntoApp,
  syncActiveNav, initMobileNav, render, updateUI, hydrate, watch, getNetworkConfig, renderNetwork,
  NodeWallet, NETWORKS, NetworkManager, RewardLedger, NodeRegistry,
});
setRoutes({ startDashboard });

// --- the module body, in order -------------------------------------------------
document.addEventListener('DOMContentLoaded', onContentLoaded);
loadState();
window.state = state;
const pendingReferral = new URLSearchParams(window.location.search).get('ref');
if (pendingReferral) storage.set('pending_ref_code', pendingReferral);
if (window.innerWidth > NARROW_WIDTH) {
  byId('appSidebar')?.classList.remove('collapsed');
  document.body.classList.remove('sidebar-collapsed');
}
rereadRuntimeFields();
installSwipeNavigation();
window.addEventListener('resize', initMobileNav);

function bindButtons() {
  for (const button of document.querySelectorAll('[data-close]')) {
    button.addEventListener('click', () => button.closest('.modal')?.classList.add('hidden'));
  }
}

async function onContentLoaded() {
  bindButtons();
  bindEnterKeys();
  installPinFields();
  installActionDispatcher();
  installGlobalErrorReport();

  if (isDesktopMode()) {
    storage.del('wallet_unlocked');
    document.body.classList.remove('vault-locked');
  }
  let walletExists = false;
  try {
    walletExists = await NodeWallet.exists();
  } catch (err) {
    console.error('Wallet services failed to start', err);
    toast('Desktop bootstrap failed to initialize wallet services', 'error');
  }
  byId('lockScreen').style.display = 'block';
  byId('auth').style.display = 'block';
  byId('onboardingGate').classList.add('hidden');
  byId('dashboard').style.display = 'none';
  byId('createAccount').style.display = walletExists ? 'none' : 'block';
  byId('login').style.display = walletExists ? 'block' : 'none';
  document.body.classList.remove('vault-locked', 'app-preload');
  if (walletExists) document.querySelector('#pinPad .pin-box')?.focus();
}
