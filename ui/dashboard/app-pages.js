// Leaving the dashboard for the application's other pages: the standalone
// wallet and the node explorer. Both lie beside the dashboard page and are
// resolved against its address (this code is served inside the page's
// bundle, wherever its source lies); the window goes there; coming back
// starts at the lock screen.
import { registerFeature } from '../core/features.js';
import { runtimeLog } from '../view/runtime-log.js';

function goTo(page) {
  window.location.assign(new URL(page, document.baseURI).href);
}

export function openStandaloneWalletApp() {
  goTo('./veltrane-wallet.html');
}

export function openNodeExplorer() {
  runtimeLog('Opening node explorer');
  goTo('./nodeexplorer.html');
}

registerFeature({ actions: { openStandaloneWalletApp, openNodeExplorer } });
