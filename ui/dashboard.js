// Opening the dashboard after the lock screen.
import { render, updateUI } from './render.js';
import { initMobileNav, showTab } from './navigation.js';
import { syncPublicNodeSnapshot } from './state.js';

const byId = (id) => document.getElementById(id);

// Later parts (charts, ticker, syncs, tasks, referrals, tour) join the start
// here, each at its step.
const startSteps = [];
export function onDashboardStart(step, run) {
  startSteps.push({ step, run });
}
function runSteps(step, options) {
  for (const s of startSteps) {
    if (s.step !== step) continue;
    Promise.resolve()
      .then(() => s.run(options))
      .catch((err) => console.error(err));
  }
}

export function startDashboard({ suppressTourPrompt = false, autoStartTour = false } = {}) {
  const options = { suppressTourPrompt, autoStartTour };
  document.body.classList.remove('app-preload', 'auth-screen-active', 'tour-modal-open');
  byId('lockScreen').style.display = 'none';
  byId('auth').style.display = 'none';
  byId('onboardingGate')?.classList.add('hidden');
  byId('tourWelcome')?.classList.add('hidden');
  byId('dashboard').style.display = 'flex';
  showTab('overview');
  runSteps('charts', options);
  runSteps('ticker', options);
  render();
  runSteps('storage-labels', options);
  updateUI();
  initMobileNav();
  runSteps('background', options);
  runSteps('syncs', options);
  runSteps('restore', options);
  syncPublicNodeSnapshot();
  runSteps('resume', options);
  runSteps('tour', options);
}
