// The dashboard's entry: loads the feature modules, publishes what they
// provide, builds the state, installs the page facilities and shows the lock
// screen.

// The feature modules, each registering its actions, facilities and hook
// listeners as it loads: a new feature is one more line here.
import './feedback.js';
import './host.js';
import './actions.js';
import './state.js';
import './wallet.js';
import './worker.js';
import './lock.js';
import './navigation.js';
import './render.js';
import './network.js';
import './registry.js';
import './dashboard.js';
import './node-card.js';
import './runtime-log.js';
import './api.js';
import './ledger.js';
import './faucet.js';
import './transfer.js';
import './network-stats.js';
import './updates.js';
import './charts.js';
import './node-controls.js';
import './node-runtime.js';
import './dashboard-ticker.js';
import './staking.js';
import './node-kinds.js';
import './veltclick.js';
import './storage-index.js';
import './storage-status.js';
import './storage-panel.js';
import './sections.js';
import './referrals.js';
import './settings.js';
import './wallet-security.js';
import './account-data.js';
import './wallet-hub.js';
import './app-pages.js';
import './tasks.js';
import './onboarding.js';
import './tour.js';

import { ACTION_NAMES, bindEnterKeys, installActionDispatcher, notAvailableYet } from './actions.js';
import { publishFeatures } from './features.js';
import { installGlobalErrorReport, installToastStack, toast } from './feedback.js';
import { isDesktopMode } from './host.js';
import { installPinFields } from './lock.js';
import { installMotionPause } from './motion.js';
import { applyWidthLayout, initMobileNav, installSwipeNavigation } from './navigation.js';
import { applyReferral } from './referrals.js';
import { getNetworkConfig, loadState, rereadRuntimeFields, state } from './state.js';
import { storage } from './store.js';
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
  document.body.classList.remove('vault-locked', 'app-preload');
  if (walletExists) document.querySelector('#pinPad .pin-box')?.focus();
}
