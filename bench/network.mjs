// The local test network's answer time for a ledger sync (GET of an account)
// on loopback, with 1,000 funded accounts in its state (target: under 2 ms,
// so that it never hides the pages' own costs).
// Run: node bench/network.mjs [requests]
import http from 'node:http';

import { someAddress, startNetwork } from '../tests/peers/network/network_process.mjs';

const requests = Number(process.argv[2] ?? 2000);
const network = await startNetwork();
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

function get(pathname) {
  return new Promise((resolve, reject) => {
    http.get(new URL(pathname, network.url), { agent }, (res) => {
      res.resume();
      res.on('end', () => (res.statusCode === 200 ? resolve() : reject(new Error(`HTTP ${res.statusCode}`))));
    }).on('error', reject);
  });
}

try {
  const addresses = Array.from({ length: 1000 }, someAddress);
  for (const address of addresses) await network.post('/api/ledger', { action: 'faucet', address });
  const times = [];
  for (let i = 0; i < requests; i++) {
    const address = addresses[i % addresses.length];
    const t0 = process.hrtime.bigint();
    await get(`/api/ledger?action=account&address=${address}&network=testnet`);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(3);
  console.log(`ledger sync on loopback: median ${at(0.5)} ms, p95 ${at(0.95)} ms over ${requests} requests (target < 2 ms)`);
} finally {
  agent.destroy();
  await network.stop();
}
