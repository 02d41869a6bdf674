// Desktop notifications, while the Settings toggle "Enable Notifications" is
// on (off means none): the node stopped while the window is not in view,
// offline for more than 2 minutes and back online, rewards ready to claim
// (at most once an hour), an update available, a transfer confirmed or
// refused. The window program shows them through the host; a browser tab
// through the headless bridge with the browser's notifications, once the
// person allowed them.
import { registerFeature } from '../core/features.js';
import { callHost, inDesktopWindow } from '../core/host.js';
import { showsAtSixDecimals } from '../core/format.js';
import { state, watch } from '../core/state.js';
import { readSettings } from './settings-store.js';
import { Worker } from '../worker.js';

export const OFFLINE_NOTICE_MS = 2 * 60 * 1000;
export const REWARDS_NOTICE_GAP_MS = 60 * 60 * 1000;
// Not the heartbeat's 15 s: a page's timers are told apart by their period.
const CHECK_MS = 20_000;

const enabled = () => readSettings().preferences.notifications === true;
const inWindow = inDesktopWindow;
const browserNotices = () => typeof window.Notification === 'function';

// Shows one notification, or nothing when they are off or not allowed.
export function notifyUser(title, body) {
  if (!enabled()) return;
  if (inWindow()) {
    callHost('notify', { title, body }).catch((err) => console.warn('The notification was not shown', err));
  } else if (browserNotices() && window.Notification.permission === 'granted') {
    try {
      new window.Notification(title, { body });
    } catch (err) {
      console.warn('The notification was not shown', err);
    }
  }
}

// Turning notifications on in a browser asks the browser's permission.
export function askNotificationPermission() {
  if (inWindow() || !browserNotices() || window.Notification.permission !== 'default') return;
  Promise.resolve(window.Notification.requestPermission()).catch(() => {});
}

let offlineNoticed = false;
let lastRewardsNotice = -Infinity;

// What the node and the rewards call for now; run every 20 s while the
// dashboard runs (and by the tests at will).
export function checkNotifications(now = Date.now()) {
  // With several pages open, the one running the node's engine tells.
  if (Worker.following()) return;
  const since = state.networkOfflineSince;
  const offline = state.nodeRunning === true && typeof since === 'number' && Number.isFinite(since);
  if (offline && !offlineNoticed && now - since > OFFLINE_NOTICE_MS) {
    offlineNoticed = true;
    notifyUser('Node offline', `Your node has not reached the network for ${Math.floor((now - since) / 60000)} minutes.`);
  } else if (!offline && offlineNoticed) {
    offlineNoticed = false;
    if (state.nodeRunning === true) notifyUser('Node back online', 'Your node reaches the network again.');
  }
  const claimable = Number(state.claimable);
  if (showsAtSixDecimals(claimable) && now - lastRewardsNotice >= REWARDS_NOTICE_GAP_MS) {
    lastRewardsNotice = now;
    notifyUser('Rewards ready to claim', `${claimable.toFixed(6)} VELT is ready to claim.`);
  }
}

// A node that stops while the window is out of sight (from the tray, or
// when it fails) is told; one stopped in front of the person is not.
let wasRunning = state.nodeRunning === true;
export function noticeNodeRunning(running) {
  const stopped = wasRunning && running !== true;
  wasRunning = running === true;
  if (stopped && document.visibilityState !== 'visible') notifyUser('Node stopped', 'Your node is no longer running.');
}
watch('nodeRunning', noticeNodeRunning);

let timer = null;
function startChecks() {
  if (timer === null) timer = setInterval(() => checkNotifications(), CHECK_MS);
}

registerFeature({
  facilities: { notifyUser, checkNotifications },
  hooks: {
    'dashboard:ticker': startChecks,
    'notify:allowed': askNotificationPermission,
    'notify:update': ({ version }) => notifyUser('Update available', `Veltrane Node ${version} is available.`),
    'notify:transfer': ({ confirmed, amount, reason }) => notifyUser(
      confirmed ? 'Transfer confirmed' : 'Transfer refused',
      confirmed ? `${Number(amount).toFixed(6)} VELT sent.` : reason,
    ),
  },
});
