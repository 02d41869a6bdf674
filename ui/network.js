// Switching between the two networks.
import { toast } from './feedback.js';
import { renderNetwork } from './render.js';
import { NETWORKS, state } from './state.js';
import { storage } from './store.js';

// Later parts (registry client, ledger sync) hear of each switch here.
const listeners = [];
export function onNetworkSwitch(listener) {
  listeners.push(listener);
}

export const NetworkManager = {
  async switch() {
    const next = state.network === 'testnet' ? 'mainnet' : 'testnet';
    state.network = next;
    storage.set('network', next);
    renderNetwork();
    for (const listener of listeners) {
      Promise.resolve()
        .then(() => listener(next))
        .catch((err) => console.error('Network sync failed', err));
    }
    toast(`Switched to ${NETWORKS[next].label}`, 'success');
    return next;
  },
};

export const switchNetwork = () => NetworkManager.switch();
