// Deployment settings for tests: every outside service the pages could reach
// is on loopback, so no test speaks to the real network. A service a test
// does not start points at a loopback port nothing listens on (port 9,
// discard, is never served on these machines): the pages meet a refused
// connection at once, as they would with no network at all.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { tempDir } from '../peers/network/network_process.mjs';

export const NOWHERE = 'http://127.0.0.1:9';
export const NOWHERE_DATABASE = `${NOWHERE}?ns=veltrane-test`;

// A loopback port that nothing listens on now (one that was just free).
export async function closedPort() {
  const server = net.createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// The settings as an object; `api` serves both networks, and the referral
// requests' fallback bases are `referralFallbacks` on both; `evmRpc` is the
// chain's JSON-RPC endpoint (a local EVM node).
export function testSettings({ api = NOWHERE, databaseURL = NOWHERE_DATABASE, updaterBase, referralFallbacks = [NOWHERE], evmRpc = NOWHERE } = {}) {
  const settings = JSON.parse(fs.readFileSync('deployment.json', 'utf8'));
  settings.evm = { ...settings.evm, rpcUrl: evmRpc };
  settings.networks.testnet.api = api;
  settings.networks.mainnet.api = api;
  settings.referral = { ...settings.referral, fallbackBases: { testnet: referralFallbacks, mainnet: referralFallbacks } };
  settings.registry.databaseURL = databaseURL;
  const base = updaterBase ?? api;
  settings.updater.endpoint = `${base}/api/update?platform={{target}}&arch={{arch}}&current_version={{current_version}}`;
  return settings;
}

// The same settings written to a file for the programs' --deployment.
export function writeDeployment(options = {}) {
  const file = path.join(tempDir(), 'deployment.json');
  fs.writeFileSync(file, JSON.stringify(testSettings(options)));
  return file;
}
