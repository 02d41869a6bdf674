// The test faucet: 25 VELT a request, at most 3 requests for each wallet,
// each node and each device on a network; the first identity to run out
// closes the faucet for a request that names it.
import { readAddress, readId, readNetwork } from './fields.mjs';
import { accountAnswer, credit, toNanos } from './ledger.mjs';
import { refuse } from './refusal.mjs';
import { earlierAnswer, readRequestId, rememberAnswer } from './requests.mjs';
import { lookup } from './state_file.mjs';

export const FAUCET_AMOUNT = 25;
export const FAUCET_MAX_REQUESTS = 3;

function readIdentities(record) {
  return {
    wallet: readAddress(record, 'address'),
    // A page without a node or device identity sends "": only the wallet counts then.
    node: readId(record, 'nodeId', { fallback: '' }),
    device: readId(record, 'deviceId', { fallback: '' }),
  };
}

function remaining(net, ids) {
  const used = Object.entries(ids).map(([kind, id]) => (id ? lookup(net.faucet[kind], id) ?? 0 : 0));
  return Math.max(0, FAUCET_MAX_REQUESTS - Math.max(...used));
}

const quota = (net, ids) => ({ maxRequests: FAUCET_MAX_REQUESTS, remaining: remaining(net, ids) });

export function faucetStatus({ query, store }) {
  const ids = readIdentities(query);
  return { faucet: quota(store.state.networks[readNetwork(query)], ids) };
}

export function requestFaucet({ body, store }) {
  const ids = readIdentities(body);
  const network = readNetwork(body);
  const requestId = readRequestId(body);
  const what = `faucet:${ids.wallet}`;
  return store.update((state) => {
    const net = state.networks[network];
    // A repeat is answered as the first time even when that took the last credit.
    const earlier = earlierAnswer(net, requestId, what);
    if (earlier) return earlier;
    if (remaining(net, ids) === 0)
      refuse(429, 'FAUCET_LIMIT_REACHED', `each wallet, node and device gets ${FAUCET_MAX_REQUESTS} faucet requests`, { faucet: quota(net, ids) });
    for (const [kind, id] of Object.entries(ids)) if (id) net.faucet[kind][id] = (lookup(net.faucet[kind], id) ?? 0) + 1;
    credit(net, ids.wallet, toNanos(FAUCET_AMOUNT));
    return rememberAnswer(net, requestId, what, { account: accountAnswer(net, ids.wallet), faucet: quota(net, ids), credited: FAUCET_AMOUNT });
  });
}
