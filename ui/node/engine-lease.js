// Which open page runs the node's engine. Its duties (the engine's tick and
// heartbeats, the registry record, forwarding the host's proofs, the node
// kinds' runs) must run in one page however many are open, or every
// heartbeat and every reward would count twice. While the node runs, each
// page of the dashboard asks for the lease; the one that holds it renews it
// every two seconds and the others ask again as often, so that when the
// holder goes (closed, crashed, asleep) another takes over within seconds.
//
// In desktop mode the host grants it (pages in different browsers, and the
// program's own background page, share nothing else). In web mode the
// browser's lock manager does, for the tabs of one origin.
import { registerFeature } from '../core/features.js';
import { callHost, isDesktopMode } from '../core/host.js';

const RENEW_MS = 2000;
// The host's lease lasts 6 s from a renewal: a page whose last renewal is
// older than this no longer counts on holding it (its timers may have been
// held back), so two pages never both act.
const TRUSTED_MS = 5000;
const WEB_LOCK = 'veltrane:node-engine';

const page = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : String(Math.random());
const listeners = [];

const lease = {
  wanted: false,
  wantedSince: 0, // monotonic
  held: false,
  renewedAt: -Infinity, // monotonic time of the last granted claim
  timer: null,
  releaseWebLock: null,
};

function tell(held, handover) {
  if (lease.held === held) return;
  lease.held = held;
  for (const listener of listeners) listener(held, { handover });
}

async function claimFromHost() {
  if (!lease.wanted) return;
  let answer;
  try {
    answer = await callHost('engine_claim', { page });
  } catch (err) {
    console.warn('The engine lease could not be renewed', err);
    answer = null;
  }
  const granted = answer !== null && typeof answer === 'object' && answer.held === true;
  if (!lease.wanted) {
    // Granted as the page gave it up: given back, so that no other page waits for it to lapse.
    if (granted) callHost('engine_release', { page }).catch(() => {});
    return;
  }
  if (granted) lease.renewedAt = performance.now();
  tell(granted, granted && answer.handover === true);
}

function holdWebLock() {
  const locks = typeof navigator !== 'undefined' ? navigator.locks : undefined;
  if (!locks || typeof locks.request !== 'function') {
    lease.renewedAt = Infinity;
    tell(true, false);
    return;
  }
  locks
    .request(WEB_LOCK, () => new Promise((resolve) => {
      if (!lease.wanted) {
        resolve();
        return;
      }
      lease.releaseWebLock = resolve;
      lease.renewedAt = Infinity;
      tell(true, true);
    }))
    .catch((err) => console.warn('The engine lock could not be taken', err));
}

export const EngineLease = {
  // Starts asking for the lease (again and again, until it is dropped).
  seek() {
    if (lease.wanted) return;
    lease.wanted = true;
    lease.wantedSince = performance.now();
    if (!isDesktopMode()) {
      holdWebLock();
      return;
    }
    claimFromHost();
    lease.timer = setInterval(claimFromHost, RENEW_MS);
  },

  // Stops asking and gives the lease up at once, for the next page.
  drop() {
    if (!lease.wanted) return;
    lease.wanted = false;
    clearInterval(lease.timer);
    lease.timer = null;
    lease.renewedAt = -Infinity;
    if (lease.releaseWebLock) {
      lease.releaseWebLock();
      lease.releaseWebLock = null;
    }
    const held = lease.held;
    tell(false, false);
    if (held && isDesktopMode()) callHost('engine_release', { page }).catch(() => {});
  },

  // Whether this page runs the engine now.
  here() {
    return lease.held && performance.now() - lease.renewedAt < TRUSTED_MS;
  },

  // How long this page has been asking for the lease (0 when it does not).
  soughtFor() {
    return lease.wanted ? performance.now() - lease.wantedSince : 0;
  },

  // Whether another page runs the engine while the node runs here too: this
  // page then leaves the engine's duties to it.
  following() {
    return lease.wanted && !EngineLease.here();
  },

  // listener(held, { handover }) on every change: handover says that the
  // node ran on in another page until now.
  onChange(listener) {
    listeners.push(listener);
  },
};

registerFeature({ facilities: { EngineLease } });

// A page that goes gives the lease up, so that another need not wait for it
// to lapse.
if (typeof window !== 'undefined') window.addEventListener('pagehide', () => EngineLease.drop());
