// The service's whole state in one JSON file. A change is made on a copy and
// becomes the state only once the file holding it has replaced the old one,
// so a refused request or a failed write changes nothing, and a restart
// finds every answered change.
import fs from 'node:fs';
import path from 'node:path';

import { NETWORKS } from './fields.mjs';
import { Refusal } from './refusal.mjs';

const emptyNetwork = () => ({
  accounts: {},       // address -> { balanceNanos, nonce }
  transactions: [],   // accepted transfers, oldest first
  faucet: { wallet: {}, node: {}, device: {} },  // requests granted per identity
  nodes: {},          // nodeId -> node record
  proofs: { total: 0, recent: [] },
  tasks: {},          // wallet -> { taskId: completedAt }
  referrals: { owners: {}, ownCodes: {}, activations: {} },
  manifests: {},      // nodeId -> totals
  requests: {},       // request id -> { what, answer } of faucet requests and transfers done
});

const emptyState = () => ({ version: 1, networks: Object.fromEntries(NETWORKS.map((n) => [n, emptyNetwork()])) });

function readState(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    if (e.code === 'ENOENT') return emptyState();
    throw e;
  }
  // A damaged file is reported, never silently replaced by an empty ledger.
  const state = JSON.parse(text);
  if (state?.version !== 1 || state.networks === null || typeof state.networks !== 'object') throw new Error(`${file} is not a state file of this service`);
  for (const n of NETWORKS) state.networks[n] = { ...emptyNetwork(), ...state.networks[n] };
  return state;
}

function writeAtomically(file, text) {
  const folder = path.dirname(file);
  const temp = path.join(folder, `.${path.basename(file)}.${process.pid}.tmp`);
  try {
    const fd = fs.openSync(temp, 'w', 0o600);
    try {
      fs.writeFileSync(fd, text);
      fs.fsyncSync(fd);
    } finally {
      fs.closeSync(fd);
    }
    fs.renameSync(temp, file);
  } catch (e) {
    fs.rmSync(temp, { force: true });
    throw e;
  }
  const dir = fs.openSync(folder, 'r');
  try {
    fs.fsyncSync(dir);  // the rename itself survives a power cut
  } finally {
    fs.closeSync(dir);
  }
}

export function openStateFile(file) {
  let state = readState(file);
  // Written at once, so that a state file that cannot be written stops the
  // start rather than the first request.
  writeAtomically(file, JSON.stringify(state));
  return {
    get state() {
      return state;
    },
    // Runs `change` on a copy of the state and keeps the copy once written.
    // What `change` throws leaves the state as it was.
    update(change) {
      const draft = structuredClone(state);
      const result = change(draft);
      try {
        writeAtomically(file, JSON.stringify(draft));
      } catch (e) {
        throw new Refusal(500, 'STATE_WRITE_FAILED', `the state file cannot be written: ${e.message}`);
      }
      state = draft;
      return result;
    },
  };
}

// A record's own entry only: keys come from requests, and a key such as
// "constructor" must not find what every object inherits.
export const lookup = (records, key) => (Object.hasOwn(records, key) ? records[key] : undefined);
