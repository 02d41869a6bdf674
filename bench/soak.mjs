// Soak of the headless bridge: the node running, 200 clients opening and
// dropping event streams, commands at 100 per second, for a while (default
// 30 minutes). Reports resident memory and open descriptors at the start and
// the end, and ticks seen against seconds run (a missed tick shows as fewer).
//   node bench/soak.mjs [minutes]   (VELTRANE_BUILD_DIR names the build)
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { openEvents, startBridge } from '../tests/e2e/bridge_process.mjs';

const minutes = Number(process.argv[2] ?? 30);
const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-soak-'));
const bridge = await startBridge(['--no-external'], { XDG_DATA_HOME: dataHome });
const pid = bridge.child.pid;

function sample() {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const rss = Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
  const fds = fs.readdirSync(`/proc/${pid}/fd`).length;
  return { rssKiB: rss, fds };
}

const agent = new http.Agent({ keepAlive: true, maxSockets: 8 });
function invoke(cmd, args = {}) {
  return new Promise((resolve) => {
    const body = JSON.stringify({ cmd, args });
    const req = http.request(
      { host: '127.0.0.1', port: bridge.port, method: 'POST', path: '/__bridge/invoke', agent,
        headers: { Host: `127.0.0.1:${bridge.port}`, 'X-Veltrane-Token': bridge.token, 'Content-Type': 'application/json' } },
      (res) => { res.resume(); res.on('end', () => resolve(res.statusCode)); res.on('error', () => resolve(0)); },
    );
    req.on('error', () => resolve(0));
    req.end(body);
  });
}

// One stream kept open for the whole run counts the ticks.
const counter = openEvents(bridge);
await counter.ready;
await invoke('node_start');
const startedAt = Date.now();
const warm = new Promise((r) => setTimeout(r, 5000));
await warm;
const first = sample();

const deadline = startedAt + minutes * 60000;
let invokes = 0, failedInvokes = 0, streamsOpened = 0, streamsRefused = 0;
const failures = new Map(); // status (0: no answer) → count
const commands = ['wallet_exists', 'get_node_public_key', 'plugin:app|version', 'storage_status'];
const invoker = (async () => {
  while (Date.now() < deadline) {
    const tickStart = Date.now();
    const batch = [];
    for (let i = 0; i < 10; i++) batch.push(invoke(commands[(invokes + i) % commands.length]));
    const codes = await Promise.all(batch);
    invokes += codes.length;
    for (const c of codes) if (c !== 200) failures.set(c, (failures.get(c) ?? 0) + 1);
    failedInvokes += codes.filter((c) => c !== 200).length;
    await new Promise((r) => setTimeout(r, Math.max(0, 100 - (Date.now() - tickStart))));
  }
})();
const clients = Array.from({ length: 200 }, async () => {
  while (Date.now() < deadline) {
    const stream = openEvents(bridge);
    const res = await stream.ready.catch(() => null);
    if (res?.statusCode === 200) streamsOpened++;
    else streamsRefused++;
    await new Promise((r) => setTimeout(r, 200 + Math.random() * 1800));
    stream.close();
  }
});
await Promise.all([invoker, ...clients]);
const seconds = (Date.now() - startedAt) / 1000;
const ticks = counter.messages.filter((m) => m.event === 'node:tick').length;
// Every client lets go of its connections, kept-alive ones included, before
// the last count: what is still open then is the server's own.
agent.destroy();
http.globalAgent.destroy();
await new Promise((r) => setTimeout(r, 3000));
const last = sample();
counter.close();
console.log(`ran ${seconds.toFixed(0)} s: ${invokes} commands (${failedInvokes} not answered 200${failedInvokes ? `: ${JSON.stringify(Object.fromEntries(failures))}` : ''}), ` +
  `${streamsOpened} streams opened, ${streamsRefused} refused while ${16} were open`);
console.log(`resident memory: ${first.rssKiB} KiB at the start, ${last.rssKiB} KiB at the end`);
console.log(`open descriptors: ${first.fds} at the start, ${last.fds} at the end`);
console.log(`ticks: ${ticks} in ${seconds.toFixed(0)} s (one a second expected)`);
await bridge.stop();
fs.rmSync(dataHome, { recursive: true, force: true });
