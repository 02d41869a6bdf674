// The peer directory: the entries of the peers file (read at every request,
// passed on as they are, so a test decides what the page receives), then
// one address for each node of the network heard from lately.
import fs from 'node:fs';

import { readNetwork } from './fields.mjs';
import { onlineNodes } from './nodes.mjs';
import { refuse } from './refusal.mjs';

function listedPeers(file) {
  if (!file) return [];
  let listed;
  try {
    listed = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    refuse(503, 'PEERS_UNAVAILABLE', `the peers file cannot be read: ${e.message}`);
  }
  if (Array.isArray(listed)) return listed;
  if (Array.isArray(listed?.peers)) return listed.peers;
  return refuse(503, 'PEERS_UNAVAILABLE', 'the peers file holds no list');
}

export function peerDirectory({ query, store, now, options }) {
  const network = readNetwork(query);
  const nodes = onlineNodes(store.state.networks[network], now).map((node) => ({
    url: `${options.peerBase}/${network}/${node.nodeId}`,
    nodeId: node.nodeId,
    lastSeen: node.lastSeen,
  }));
  return { network, peers: [...listedPeers(options.peersFile), ...nodes] };
}
