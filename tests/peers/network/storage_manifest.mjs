// Each node's storage manifest: the totals of the file index its page last
// sent (files and bytes).
import { readArray, readId, readNetwork } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { lookup } from './state_file.mjs';
import { touchNode } from './nodes.mjs';

const empty = (nodeId, network) => ({ nodeId, network, totalFiles: 0, totalBytes: 0, updatedAt: null });

// An index entry as the host writes it: its size under "size_bytes" (or
// "sizeBytes"), a whole number of bytes.
function sizeOf(entry, i) {
  const size = entry !== null && typeof entry === 'object' ? entry.size_bytes ?? entry.sizeBytes : undefined;
  if (!Number.isSafeInteger(size) || size < 0)
    refuse(400, 'INVALID_FIELD', `"files[${i}]" must be an index entry with a whole number "size_bytes"`, { field: 'files' });
  return size;
}

export function getManifest({ query, store }) {
  const nodeId = readId(query, 'nodeId');
  const network = readNetwork(query);
  return lookup(store.state.networks[network].manifests, nodeId) ?? empty(nodeId, network);
}

export function postManifest({ body, store, now }) {
  const nodeId = readId(body, 'nodeId');
  const network = readNetwork(body);
  const files = readArray(body, 'files');
  const totalBytes = files.reduce((sum, entry, i) => sum + sizeOf(entry, i), 0);
  return store.update((state) => {
    const net = state.networks[network];
    const manifest = { nodeId, network, totalFiles: files.length, totalBytes, updatedAt: now };
    net.manifests[nodeId] = manifest;
    touchNode(net, nodeId, now);
    return { manifest };
  });
}
