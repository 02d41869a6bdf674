// The node explorer page: the public node snapshot the dashboard keeps, the
// chain descriptor with its token contracts, and the contract writer. It
// makes no host calls; "Back To App" loads the dashboard afresh, which
// starts at the lock screen.
import { loadChain } from '../webapi/chain-descriptor.js';
import { showChain } from './explorer-chain.js';
import { drawNodeView, refreshNodeView } from './explorer-nodes.js';
import { showWriterOutput, useChain, wireWriter } from './explorer-writer.js';

const byId = (id) => document.getElementById(id);

export function backToApp() {
  window.location.assign(new URL('./index.html', document.baseURI).href);
}

export async function startExplorer() {
  byId('explorerBackBtn').addEventListener('click', backToApp);
  byId('explorerSearch').addEventListener('input', drawNodeView);
  byId('explorerNetworkFilter').addEventListener('change', drawNodeView);
  byId('explorerRefreshBtn').addEventListener('click', refreshNodeView);
  wireWriter();
  try {
    const chain = await loadChain();
    useChain(chain);
    showChain(chain);
  } catch (err) {
    console.error('The chain descriptor could not be loaded', err);
    showWriterOutput('Unable to load Veltrane chain manifest.');
  }
  refreshNodeView();
}
