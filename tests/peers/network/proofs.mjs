// Proofs of work from running nodes: counted once each, and only when the
// hash meets the difficulty and the node key's signature over it verifies.
import { readId, readNetwork, readText } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { touchNode } from './nodes.mjs';
import { verifyEd25519 } from './transfer_text.mjs';

// Hashes already counted, kept to turn away repeats; both of a page's
// submissions of one proof count once.
const REMEMBERED_PROOFS = 1000;

const PROOF_HASH = /^[0-9a-f]{64}$/;

// The node engine sends the host's proof members beside the node id; the
// dashboard sends the host's whole event payload as `hash`.
function readProof(body) {
  const hash = body.hash;
  const source = hash !== null && typeof hash === 'object' && !Array.isArray(hash) ? hash : body;
  return {
    proof: readText(source, 'proof', { max: 64 }),
    publicKey: readText(source, 'publicKey', { max: 64 }),
    signature: readText(source, 'signature', { max: 128 }),
  };
}

export function submitProof({ body, store, now, options }) {
  const nodeId = readId(body, 'nodeId');
  const network = readNetwork(body);
  const { proof, publicKey, signature } = readProof(body);
  if (!PROOF_HASH.test(proof)) refuse(400, 'INVALID_PROOF', 'a proof is 64 lower-case hexadecimal digits');
  if (!proof.startsWith(options.difficulty))
    refuse(422, 'PROOF_DIFFICULTY_NOT_MET', `a proof starts with "${options.difficulty}"`);
  if (!verifyEd25519(proof, signature, publicKey)) refuse(401, 'INVALID_SIGNATURE', 'the signature does not verify for this proof and key');

  return store.update((state) => {
    const net = state.networks[network];
    const node = touchNode(net, nodeId, now);
    const duplicate = net.proofs.recent.includes(proof);
    if (!duplicate) {
      net.proofs.recent.push(proof);
      net.proofs.recent.splice(0, net.proofs.recent.length - REMEMBERED_PROOFS);
      net.proofs.total += 1;
      node.proofs += 1;
    }
    return { accepted: true, duplicate, proof, nodeProofs: node.proofs };
  });
}
