// Every endpoint of the service: method and path to the function that
// answers it. The ledger's endpoint serves several actions, named in the
// query of a GET and in the body of a POST.
import { faucetStatus, requestFaucet } from './faucet.mjs';
import { getAccount, submitTransfer } from './ledger.mjs';
import { nodeHeartbeat, nodeStats, registerNode } from './nodes.mjs';
import { peerDirectory } from './peers.mjs';
import { submitProof } from './proofs.mjs';
import { activateReferral, referralStatus } from './referrals.mjs';
import { refuse } from './refusal.mjs';
import { latestRelease } from './release.mjs';
import { getManifest, postManifest } from './storage_manifest.mjs';
import { completeTask, listTasks } from './tasks.mjs';

function byAction(actions, readFrom) {
  return (request) => {
    const action = request[readFrom].action;
    if (typeof action !== 'string' || !Object.hasOwn(actions, action))
      refuse(400, 'UNKNOWN_ACTION', `"action" must be one of ${Object.keys(actions).join(', ')}`, { field: 'action' });
    return actions[action](request);
  };
}

export const routes = {
  '/api/ledger': {
    GET: byAction({ account: getAccount, faucet_status: faucetStatus }, 'query'),
    POST: byAction({ faucet: requestFaucet, submit: submitTransfer }, 'body'),
  },
  '/api/node/stats': { GET: nodeStats },
  '/api/node/peers': { GET: peerDirectory },
  '/api/node/register': { POST: registerNode },
  '/api/node/heartbeat': { POST: nodeHeartbeat },
  '/api/node/proof': { POST: submitProof },
  '/api/update': { GET: latestRelease },
  '/api/tasks': { GET: listTasks, POST: completeTask },
  '/api/referral': { GET: referralStatus, POST: activateReferral },
  '/api/storage/manifest': { GET: getManifest, POST: postManifest },
};
