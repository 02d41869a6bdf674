// The guided tour: a card that walks across the dashboard's tabs, one
// highlighted element a step, with the "Done" badges of the tabs passed and
// the welcome prompt that offers the tour on first entry. Its progress is
// kept per wallet; its end for every wallet.
import { startDashboard } from '../dashboard/dashboard.js';
import { registerFeature } from '../core/features.js';
import { setRoutes } from '../lock/lock.js';
import { isNarrow, showTab, toggleNav } from '../view/navigation.js';
import { state } from '../core/state.js';
import { storage, writeJson } from '../core/store.js';
import { FINISHED_STEP, LAST_STEP, TOUR_STEPS, placeCardBeside, readStep } from './tour-steps.js';

const byId = (id) => document.getElementById(id);

const stepKey = () => `walkthrough_step::${state.address}`;
const passedKey = () => `walkthrough_done_sections::${state.address}`;
const promptKey = () => `tour_prompt_seen::${state.address}`;

const NAV_BUTTONS = {
  overview: 'navOverview', wallet: 'navWallet', node: 'navNode', tasks: 'navTasks', referral: 'navReferral', settings: 'navSettings',
};

// --- the tabs passed, and their badges -------------------------------------------

// A damaged list reads as none passed; the next passed step writes it anew.
function passedTabs() {
  try {
    const list = JSON.parse(storage.get(passedKey()) ?? '[]');
    return Array.isArray(list) ? list.filter((tab) => typeof tab === 'string') : [];
  } catch {
    return [];
  }
}

function addPassedTab(tab) {
  const list = passedTabs();
  if (!list.includes(tab)) writeJson(passedKey(), [...list, tab]);
}

export function refreshTourBadges() {
  const passed = state.address ? passedTabs() : [];
  for (const [tab, id] of Object.entries(NAV_BUTTONS)) byId(id)?.classList.toggle('tour-complete', passed.includes(tab));
}

// --- showing a step ------------------------------------------------------------------

let generation = 0; // the step shown last: work left over from an earlier one is dropped
let highlightTimer = null;
let current = null; // { element, placement } of the highlighted target
let openedSidebar = false; // the tour slid the sidebar in on a narrow window

const overlay = () => byId('walkthrough');
const tourShown = () => !!overlay() && !overlay().classList.contains('hidden');
const storeStep = (step) => storage.set(stepKey(), step);

function clearHighlight() {
  for (const el of document.querySelectorAll('.tour-target')) el.classList.remove('tour-target');
  current = null;
}

const rendered = (el) => el.isConnected && el.getClientRects().length > 0;

// The card beside the highlighted target (centred without one), and the
// spotlight around the target; again whenever the page scrolls or resizes.
function placeNow() {
  if (!tourShown()) return;
  const card = byId('walkCard');
  if (!card) return;
  const box = card.getBoundingClientRect();
  const view = { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
  const target = current && rendered(current.element) ? current.element.getBoundingClientRect() : null;
  const at = placeCardBeside(target, { width: box.width, height: box.height }, current?.placement, view);
  card.style.left = `${Math.round(at.left)}px`;
  card.style.top = `${Math.round(at.top)}px`;
  card.dataset.placement = at.placement;
  overlay().classList.toggle('tour-centered', !target);
  const spot = byId('walkSpotlight');
  if (!spot) return;
  spot.classList.toggle('hidden', !target);
  if (target) {
    const pad = 6;
    Object.assign(spot.style, {
      left: `${target.left - pad}px`, top: `${target.top - pad}px`,
      width: `${target.width + 2 * pad}px`, height: `${target.height + 2 * pad}px`,
    });
  }
}

const needsSidebar = (step) => step.target.includes('appSidebar') || step.target.includes('nav');
let shownStep = null; // the step on show, while the tour is

// After the page's own resize work (which slides the sidebar out when the
// window turns narrow): a step about the sidebar keeps it in sight.
let placing = false;
function placeSoon() {
  if (placing || !tourShown()) return;
  placing = true;
  requestAnimationFrame(() => {
    placing = false;
    if (shownStep && needsSidebar(shownStep) && current) revealSidebar();
    placeNow();
  });
}

function highlight(step) {
  clearHighlight();
  const target = document.querySelector(step.target);
  if (target && rendered(target)) {
    target.classList.add('tour-target');
    current = { element: target, placement: step.placement };
    target.scrollIntoView({ behavior: 'smooth', block: 'center', inline: 'nearest' });
    requestAnimationFrame(placeNow);
  } else {
    placeNow();
  }
  byId('walkActionBtn')?.focus({ preventScroll: true });
}

function revealSidebar() {
  const sidebar = byId('appSidebar');
  if (!sidebar) return;
  if (isNarrow()) {
    openedSidebar = openedSidebar || !sidebar.classList.contains('open');
    sidebar.classList.add('open');
  } else if (sidebar.classList.contains('collapsed')) {
    toggleNav();
  }
}

// A tab switch asked for within two frames of another is dropped: the step's
// switch waits until the one under way has ended.
function afterTabSwitch(mine, work) {
  if (mine !== generation) return;
  if (document.body.classList.contains('tab-switching')) requestAnimationFrame(() => afterTabSwitch(mine, work));
  else work();
}

function showStep(index) {
  const step = TOUR_STEPS[index];
  shownStep = step;
  storeStep(index);
  byId('walkTitle').textContent = step.title;
  byId('walkText').textContent = step.text;
  byId('walkProgress').textContent = `${index + 1} / ${TOUR_STEPS.length}`;
  byId('walkActionBtn').textContent = index === LAST_STEP ? 'Finish Tour' : 'Next';
  byId('walkBackBtn').disabled = index === 0;
  generation += 1;
  const mine = generation;
  clearTimeout(highlightTimer);
  afterTabSwitch(mine, () => {
    showTab(step.tab);
    if (needsSidebar(step)) revealSidebar();
    highlightTimer = setTimeout(() => {
      if (mine === generation) highlight(step);
    }, 90);
  });
}

function endTour() {
  generation += 1;
  shownStep = null;
  clearTimeout(highlightTimer);
  storeStep(FINISHED_STEP);
  storage.set('walkthrough_done', 'true');
  storage.set(promptKey(), 'true');
  overlay()?.classList.add('hidden');
  clearHighlight();
  if (openedSidebar && isNarrow()) byId('appSidebar')?.classList.remove('open');
  openedSidebar = false;
}

// --- the tour's operations ---------------------------------------------------------------

export function startWalkthrough(force = false) {
  if (!state.address) return;
  if (force) storeStep(0);
  const step = readStep(storage.get(stepKey()));
  if (!force && step >= FINISHED_STEP) return;
  hideTourWelcome();
  overlay()?.classList.remove('hidden');
  showStep(force ? 0 : step);
}

export function nextWalkthroughStep() {
  if (!state.address || !tourShown()) return;
  const step = Math.min(readStep(storage.get(stepKey())), LAST_STEP);
  addPassedTab(TOUR_STEPS[step].tab);
  refreshTourBadges();
  if (step + 1 >= FINISHED_STEP) endTour();
  else showStep(step + 1);
}

export function previousWalkthroughStep() {
  if (!state.address || !tourShown()) return;
  showStep(Math.max(0, Math.min(readStep(storage.get(stepKey())), LAST_STEP) - 1));
}

export function skipWalkthrough() {
  if (!state.address || !tourShown()) return;
  endTour();
}

// "View Guide" and "Open Software Guide": the tour again from its first step.
export function restartWalkthrough() {
  startWalkthrough(true);
}

// --- the welcome prompt --------------------------------------------------------------------

function hideTourWelcome() {
  byId('tourWelcome')?.classList.add('hidden');
  document.body.classList.remove('tour-modal-open');
}

export function showTourWelcome() {
  if (!state.address) return;
  document.body.classList.remove('app-preload');
  for (const id of ['lockScreen', 'auth']) {
    const el = byId(id);
    if (el) el.style.display = 'none';
  }
  document.body.classList.add('tour-modal-open');
  byId('tourWelcome')?.classList.remove('hidden');
  byId('acceptTourWelcomeBtn')?.focus();
}

// Either answer is given once: a second press while the dashboard opens does nothing.
function answerWelcome(startTour) {
  const prompt = byId('tourWelcome');
  if (!prompt || prompt.classList.contains('hidden') || !state.address) return;
  storage.set(promptKey(), 'true');
  hideTourWelcome();
  startDashboard({ suppressTourPrompt: true, autoStartTour: startTour });
}

// The dashboard's last opening step: the tour from its start when asked,
// else where it was left unless the prompt is suppressed.
function offerTour({ suppressTourPrompt, autoStartTour }) {
  if (autoStartTour) startWalkthrough(true);
  else if (!suppressTourPrompt && storage.get('walkthrough_done') !== 'true') startWalkthrough(false);
}

function bindButtons() {
  byId('walkBackBtn')?.addEventListener('click', previousWalkthroughStep);
  byId('walkSkipBtn')?.addEventListener('click', skipWalkthrough);
  byId('acceptTourWelcomeBtn')?.addEventListener('click', () => answerWelcome(true));
  byId('dismissTourWelcomeBtn')?.addEventListener('click', () => answerWelcome(false));
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bindButtons);
else bindButtons();
window.addEventListener('resize', placeSoon);
window.addEventListener('scroll', placeSoon, { passive: true, capture: true });
// Escape closes the tour as Skip does, unless a dialog above it takes the key.
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || !tourShown() || document.querySelector('.dialog-modal')) return;
  event.preventDefault();
  skipWalkthrough();
});
// A target that moves by itself (the sidebar sliding in) is followed once it stands.
document.addEventListener('transitionend', (event) => {
  if (!overlay()?.contains(event.target)) placeSoon();
}, true);

setRoutes({ showTourWelcome });

registerFeature({
  actions: { walkthrough_steps: nextWalkthroughStep, restartWalkthrough },
  facilities: { startWalkthrough, showTourWelcome, refreshTourBadges },
  hooks: { 'dashboard:background': refreshTourBadges, 'dashboard:tour': offerTour },
});
