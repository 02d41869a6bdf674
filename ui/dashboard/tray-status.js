// What the window program's tray says: the confirmed balance, sent to the
// host when it changes (checked every 5 s while the dashboard runs, and
// "none" while the wallet is locked); and the tray's Start/Stop node item,
// which starts or stops the storage node as its own buttons do.
import { registerFeature } from '../core/features.js';
import { callHost, inDesktopWindow, onHostEvent } from '../core/host.js';
import { state } from '../core/state.js';

const CHECK_MS = 5000;
let sent; // the balance the host was given last (undefined: nothing yet)
let timer = null;

const shownBalance = () => (state.address && Number.isFinite(Number(state.balance)) ? Number(state.balance) : null);

// Only the program's own window has a tray; a browser's tab through the
// headless bridge sends nothing.
const hasTray = inDesktopWindow;

export function publishTrayStatus(balance = shownBalance()) {
  if (!hasTray() || balance === sent) return;
  sent = balance;
  callHost('tray_status', { balance }).catch((err) => console.warn('The tray status was not sent', err));
}

function startTrayStatus() {
  publishTrayStatus();
  if (timer === null) timer = setInterval(() => publishTrayStatus(), CHECK_MS);
}

const dashboardShown = () => document.getElementById('dashboard')?.style.display === 'flex';

// Start as the storage toggle starts it; stop as its Stop button does.
onHostEvent('tray:toggle-node', () => {
  if (!dashboardShown()) return;
  const action = state.nodeRunning ? window.stopStorageTask : window.toggleStorage;
  if (typeof action === 'function') action();
});

// A page that starts (at the lock screen) has no wallet open yet.
publishTrayStatus(null);

registerFeature({ facilities: { publishTrayStatus }, hooks: { 'dashboard:ticker': startTrayStatus } });
