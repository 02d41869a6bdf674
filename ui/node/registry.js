// The dashboard's side of the network registry: the registry's root follows
// the selected network (at load and at every switch), and a page load with a
// known node writes the wallet's address into that node's record.
import { setNetworkRoot, updateNode } from '../firebase.js';
import { addHook } from '../core/hooks.js';
import { NETWORKS, watch } from '../core/state.js';

watch('network', (network) => setNetworkRoot((NETWORKS[network] ?? NETWORKS.testnet).firebaseRoot));

// Without an address the record's `wallet` is removed.
addHook('wallet:page-load', (nodeId, address) => updateNode(nodeId, { wallet: address || null }));
