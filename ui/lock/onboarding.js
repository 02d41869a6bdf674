// The first-run gate between the lock screen and the dashboard: it asks for
// one onboarding task opened or completed, once per installation.
import { canUseRemoteApi } from '../webapi/api.js';
import { registerFeature } from '../core/features.js';
import { alert } from '../view/dialogs.js';
import { runHook } from '../core/hooks.js';
import { syncBackendAuthorityState } from '../webapi/ledger.js';
import { continueIntoApp, setRoutes } from './lock.js';
import { storage } from '../core/store.js';
import { dockTaskPanel, rehydrateTasksUI, taskRecords } from '../tasks/tasks.js';

const byId = (id) => document.getElementById(id);

const gateShown = () => {
  const gate = byId('onboardingGate');
  return !!gate && !gate.classList.contains('hidden');
};

function hideGate() {
  byId('onboardingGate')?.classList.add('hidden');
  dockTaskPanel();
}

function pass() {
  storage.set('onboarding_done', 'true');
  hideGate();
  return continueIntoApp();
}

// Modules with parts on the gate (the referral activation box) add a
// listener to the hook 'onboarding:start' to bring them up to date.
export function startOnboarding() {
  if (!canUseRemoteApi()) return pass();
  document.body.classList.remove('app-preload');
  for (const id of ['lockScreen', 'auth', 'dashboard']) {
    const el = byId(id);
    if (el) el.style.display = 'none';
  }
  byId('onboardingGate')?.classList.remove('hidden');
  rehydrateTasksUI();
  runHook('onboarding:start');
  syncBackendAuthorityState().catch((err) => console.warn('Onboarding sync failed', err));
  byId('onboardingGate')?.querySelector('.task:not(:disabled)')?.focus();
  return undefined;
}

// "Continue to Dashboard". The gate is passed once: a second press while
// the routing goes on does nothing.
export function finishOnboarding() {
  if (!gateShown()) return undefined;
  if (canUseRemoteApi()) {
    const { completed, attempted } = taskRecords.onboardingProgress();
    if (!completed && !attempted) {
      alert('Open or complete at least one onboarding task');
      return undefined;
    }
  }
  return pass();
}

setRoutes({ startOnboarding });

registerFeature({ actions: { finishOnboarding }, facilities: { startOnboarding } });
