// The dashboard's entry: loads the feature modules, publishes what they
// provide, builds the state, installs the page facilities and shows the lock
// screen.

// The feature modules, each registering its actions, facilities and hook
// listeners as it loads: a new feature is one more line here.
import './view/toasts.js';
import './view/dialogs.js';
import './view/clipboard.js';
import './view/links.js';
import './core/host.js';
import './view/actions.js';
import './core/state.js';
import './wallet.js';
import './worker.js';
import './lock/lock.js';
import './view/navigation.js';
import './view/render.js';
import './dashboard/network.js';
import './node/registry.js';
import './dashboard/dashboard.js';
import './node/node-card.js';
import './view/runtime-log.js';
import './webapi/api.js';
import './webapi/ledger.js';
import './wallet/faucet.js';
import './wallet/transfer.js';
import './dashboard/network-stats.js';
import './dashboard/updates.js';
import './charts.js';
import './node/node-controls.js';
import './node/node-runtime.js';
import './node/proofs.js';
import './dashboard/dashboard-ticker.js';
import './dashboard/tray-status.js';
import './settings/notifications.js';
import './node/staking.js';
import './node/node-kinds.js';
import './node/veltclick.js';
import './storage/storage-index.js';
import './storage/storage-status.js';
import './storage/storage-panel.js';
import './view/sections.js';
import './referrals/referrals.js';
import './settings/settings.js';
import './wallet/wallet-security.js';
import './settings/account-data.js';
import './wallet/wallet-hub.js';
import './dashboard/app-pages.js';
import './tasks/tasks.js';
import './lock/onboarding.js';
import './tasks/tour.js';

import { ACTION_NAMES, bindEnterKeys, installActionDispatcher, notAvailableYet } from './view/actions.js';
import { publishFeatures } from './core/features.js';
import { installGlobalErrorReport } from './core/report.js';
import { installToastStack, toast } from './view/toasts.js';
import { isDesktopMode } from './core/host.js';
import { installPinFields } from './lock/lock.js';
import { installMotionPause } from './view/motion.js';
import { applyWidthLayout, initMobileNav, installSwipeNavigation } from './view/navigation.js';
import { applyReferral } from './referrals/referrals.js';
import { getNetworkConfig, hydrate, loadState, rereadRuntimeFields, state, watch } from './core/state.js';
import { readFlag, storage } from './core/store.js';
import { runHook } from './core/hooks.js';
import { NodeWallet } from './wallet.js';
import { Worker } from './worker.js';

const byId = (id) => document.getElementById(id);

// Every provided name on the window, for the dispatcher and the markup's
// handler attributes; a declared action no feature provides says it is not
// there yet instead of failing.
publishFeatures(window, { declaredActions: ACTION_NAMES, missing: notAvailableYet });

// --- the module body, in order -------------------------------------------------
document.addEventListener('DOMContentLoaded', onContentLoaded);
loadState();
Worker.init(state, getNetworkConfig().api);
applyReferral(window.location.search);
applyWidthLayout();
rereadRuntimeFields();
installSwipeNavigation();
installToastStack();
installMotionPause();
watch('nodeRunning', showNodeOnLockScreen);
window.addEventListener('resize', () => {
  applyWidthLayout();
  initMobileNav();
});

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
  // With no wallet yet there is no PIN to forget: the first screen offers the phrase instead.
  byId('forgotPinLink').hidden = !walletExists;
  document.body.classList.remove('vault-locked', 'app-preload');
  if (walletExists) document.querySelector('#pinPad .pin-box')?.focus();
  if (walletExists) await resumeWhileLocked();
}

// A node left running runs again at once, before anyone unlocks (after a
// restart of the program or of the computer, and in the program's own
// background page): its reporting and accrual need no wallet key, and the
// wallet's address is kept readable. What needs the key waits for the PIN.
async function resumeWhileLocked() {
  if (!isDesktopMode() || !readFlag('node_running')) return;
  const address = NodeWallet.getAddress();
  if (!address) return;
  try {
    await hydrate(address);
    runHook('dashboard:resume');
  } catch (err) {
    console.error('The node could not resume before the unlock', err);
    return;
  }
  showNodeOnLockScreen();
}

// The lock screen says when the node runs behind it (desktop mode only: in a
// browser it runs only once the wallet is open).
function showNodeOnLockScreen() {
  const line = byId('lockNodeRunning');
  if (line) line.hidden = state.nodeRunning !== true || !isDesktopMode();
}
