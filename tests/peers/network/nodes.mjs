// Node records kept from registrations, heartbeats and proofs, with their
// last-seen times; the network's statistics are counted from them.
import crypto from 'node:crypto';

import { readAddress, readId, readNetwork, readNumber, readText } from './fields.mjs';
import { lookup } from './state_file.mjs';

// A node counts as online while it was heard from this recently: the page
// sends a heartbeat every 30 seconds while it runs.
export const ONLINE_WINDOW_MS = 5 * 60 * 1000;

const readWallet = (record, name) => (record[name] === undefined || record[name] === null || record[name] === '' ? null : readAddress(record, name));

// Marks the node as seen now, creating its record on first contact.
export function touchNode(net, nodeId, now, fields = {}) {
  const node = lookup(net.nodes, nodeId) ?? { nodeId, firstSeen: now, heartbeats: 0, proofs: 0 };
  Object.assign(node, fields, { lastSeen: now });
  net.nodes[nodeId] = node;
  return node;
}

export function onlineNodes(net, now) {
  return Object.values(net.nodes)
    .filter((node) => now - node.lastSeen <= ONLINE_WINDOW_MS)
    .sort((a, b) => b.lastSeen - a.lastSeen);
}

// A registration may come without a node id; the service then gives one,
// which the page keeps.
export function registerNode({ body, store, now }) {
  const nodeId = readId(body, 'nodeId', { fallback: '' }) || `node_${crypto.randomUUID().slice(0, 12)}`;
  const fields = {
    wallet: readWallet(body, 'wallet'),
    storageGB: readNumber(body, 'storageGB', { fallback: 0, min: 0 }),
    platform: readText(body, 'platform', { fallback: 'unknown', max: 32 }),
  };
  const network = readNetwork(body);
  return store.update((state) => {
    const node = touchNode(state.networks[network], nodeId, now, { ...fields, registeredAt: now });
    return { nodeId, node };
  });
}

// The body is the page's node snapshot.
export function nodeHeartbeat({ body, store, now }) {
  const nodeId = readId(body, 'nodeId');
  const fields = {
    wallet: readWallet(body, 'address'),
    storageGB: readNumber(body, 'storage', { fallback: 0, min: 0 }),
    stake: readNumber(body, 'stake', { fallback: 0, min: 0 }),
    uptime: readNumber(body, 'uptime', { fallback: 0, min: 0 }),
    version: readText(body, 'version', { fallback: '', max: 32 }),
    platform: readText(body, 'platform', { fallback: 'unknown', max: 32 }),
  };
  const network = readNetwork(body);
  return store.update((state) => {
    const node = touchNode(state.networks[network], nodeId, now, fields);
    node.heartbeats += 1;
    return { ok: true, node };
  });
}

const round = (value, places) => Number(value.toFixed(places));

export function nodeStats({ query, store, now }) {
  const network = readNetwork(query);
  const net = store.state.networks[network];
  const online = onlineNodes(net, now);
  const storageGB = round(online.reduce((sum, node) => sum + (node.storageGB ?? 0), 0), 2);
  return {
    network,
    nodes: online.length,
    storage: `${storageGB} GB`,  // shown by the page as it is
    storageGB,
    registeredNodes: Object.keys(net.nodes).length,
    proofs: net.proofs.total,
  };
}
