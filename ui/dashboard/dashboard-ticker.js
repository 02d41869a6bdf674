// The dashboard ticker: every five seconds it counts the storage node's
// downtime while it is stopped, its uptime while it runs but the engine's
// ticks are held back, and renders while the page is shown (which publishes
// a node sample for the chart). Time is measured on the page's monotonic
// clock: a clock step or a suspend counts as nothing.
import { registerFeature } from '../core/features.js';
import { Worker } from '../worker.js';
import { render, renderSnapshot } from '../view/render.js';
import { state } from '../core/state.js';
import { storage } from '../core/store.js';

const TICK_MS = 5000;
// Older than this, the engine (which ticks every 5 s) has not counted the time.
const ENGINE_SILENT_MS = 8000;

const finite = (value, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

let timer = null;
let previousRun = 0;

function tick() {
  const now = performance.now();
  const elapsed = Math.max(0, (now - previousRun) / 1000);
  previousRun = now;
  if (!state.nodeRunning) {
    state.downtimeMinutes = finite(state.downtimeMinutes) + elapsed / 60;
    storage.set('node_downtime_minutes', state.downtimeMinutes);
  } else {
    Worker.countSilentTime(ENGINE_SILENT_MS);
  }
  // The time is counted while the page is hidden, and the public node
  // snapshot kept fresh for an explorer open elsewhere; the page is drawn
  // once it shows.
  if (document.visibilityState === 'visible') render();
  else renderSnapshot();
}

// Runs while the page lives; a second start does nothing. A page shown
// again is counted and drawn at once.
export function startDashboardTicker() {
  if (timer !== null) return;
  previousRun = performance.now();
  timer = setInterval(tick, TICK_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') tick();
  });
}

registerFeature({ facilities: { startDashboardTicker }, hooks: { 'dashboard:ticker': startDashboardTicker } });
