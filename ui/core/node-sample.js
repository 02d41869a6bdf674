// The node's figures as one sample, made in one place and carried by one hook
// point, 'node:sample': the node chart offers it a place in its window, and
// the dashboard's node tiles draw it. A sample is published whenever one of
// its figures is written, at every render pass and at the dashboard ticker's
// run; listeners get a fresh object each time.
import { runHook } from './hooks.js';
import { state, watch } from './state.js';

// The figures, as the state holds them; missing or non-numeric ones count as 0.
export const SAMPLED = Object.freeze(['uptime', 'blocks', 'peers', 'claimable', 'earned', 'genesisRuns', 'networkTestRuns']);

const finite = (value) => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

export function nodeSample() {
  return Object.fromEntries(SAMPLED.map((field) => [field, finite(state[field])]));
}

export function publishNodeSample() {
  return runHook('node:sample', nodeSample());
}

for (const field of SAMPLED) watch(field, () => publishNodeSample());
