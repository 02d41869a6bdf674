// Opening the dashboard after the lock screen.
import { registerFeature } from '../core/features.js';
import { attempt } from '../core/report.js';
import { runHookAsync } from '../core/hooks.js';
import { setRoutes } from '../lock/lock.js';
import { initMobileNav, showTab } from '../view/navigation.js';
import { render, renderSnapshot, updateUI } from '../view/render.js';

const byId = (id) => document.getElementById(id);

// The steps of the opening that other modules join through the hook
// 'dashboard:<step>', each listener given the opening's options and started
// after the opening's own work, in this order:
//   charts          the charts are drawn
//   ticker          the dashboard ticker starts
//   storage-labels  the storage labels are filled in
//   background      background work starts
//   syncs           the syncs with the network start
//   restore         tasks that were running are restored
//   resume          interrupted work resumes
//   tour            the guided tour is offered or started
function step(name, options) {
  runHookAsync(`dashboard:${name}`, options);
}

function showDashboardScreen() {
  document.body.classList.remove('app-preload', 'auth-screen-active', 'tour-modal-open');
  byId('lockScreen').style.display = 'none';
  byId('auth').style.display = 'none';
  byId('onboardingGate')?.classList.add('hidden');
  byId('tourWelcome')?.classList.add('hidden');
  byId('dashboard').style.display = 'flex';
}

// Each of the opening's own steps runs on its own: one that fails is
// reported and the opening goes on, so the dashboard is drawn as far as it can be.
const own = (name, work) => attempt(`Dashboard start: ${name}`, work);

export function startDashboard({ suppressTourPrompt = false, autoStartTour = false } = {}) {
  const options = { suppressTourPrompt, autoStartTour };
  own('screen', showDashboardScreen);
  own('overview tab', () => showTab('overview'));
  step('charts', options);
  step('ticker', options);
  render();
  step('storage-labels', options);
  updateUI();
  own('bottom bar', initMobileNav);
  step('background', options);
  step('syncs', options);
  step('restore', options);
  renderSnapshot();
  step('resume', options);
  step('tour', options);
}

// Where the lock screen goes once a wallet is open.
setRoutes({ startDashboard });

registerFeature({ facilities: { startDashboard } });
