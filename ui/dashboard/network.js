// Switching between the two networks.
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { runHookAsync } from '../core/hooks.js';
import { openBook } from '../core/money.js';
import { render, renderNetwork } from '../view/render.js';
import { NETWORKS, state } from '../core/state.js';
import { storage } from '../core/store.js';

// Modules that keep per-network data (the registry client, the ledger sync)
// add a listener to the hook 'network:switch'; it is given the new network's key.
export const NetworkManager = {
  async switch() {
    const next = state.network === 'testnet' ? 'mainnet' : 'testnet';
    state.network = next;
    storage.set('network', next);
    await openBook();
    render();
    renderNetwork();
    runHookAsync('network:switch', next);
    toast(`Switched to ${NETWORKS[next].label}`, 'success');
    return next;
  },
};

export const switchNetwork = () => NetworkManager.switch();

registerFeature({ actions: { switchNetwork }, facilities: { NetworkManager } });
