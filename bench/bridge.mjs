// The headless bridge as a browser uses it, each figure beside its reference
// measured in the same run:
//   - calls on a kept-alive connection: p50 and calls/s against a Node.js
//     HTTP server answering the same JSON;
//   - wallet_save through the bridge against one raw Argon2id derivation
//     (bench_wallet's figure, same parameters);
//   - the bridge's memory after 40 indexes of 20,000 files, and once idle.
//   node bench/bridge.mjs [calls] [files]   (defaults 5000, 20000)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { buildDir, startBridge } from '../tests/e2e/bridge_process.mjs';

const calls = Number(process.argv[2] ?? 5000);
const files = Number(process.argv[3] ?? 20000);
const answer = JSON.stringify({ ok: true, value: '0.1.3' });

function post(agent, port, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ agent, host: '127.0.0.1', port, method: 'POST', path: '/__bridge/invoke', headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve(text));
    });
    req.on('error', reject);
    req.end(body);
  });
}

async function timeCalls(port, headers, body, n) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  for (let i = 0; i < 50; i++) await post(agent, port, headers, body);  // warm up
  const times = [];
  const start = process.hrtime.bigint();
  for (let i = 0; i < n; i++) {
    const t = process.hrtime.bigint();
    await post(agent, port, headers, body);
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const total = Number(process.hrtime.bigint() - start) / 1e9;
  agent.destroy();
  times.sort((a, b) => a - b);
  return { p50: times[Math.floor(n / 2)], perSecond: n / total };
}

const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const fmt = (x, d = 3) => x.toFixed(d);

const baseline = http.createServer((req, res) => {
  req.resume();
  req.on('end', () => { res.writeHead(200, { 'Content-Type': 'application/json' }); res.end(answer); });
});
await new Promise((r) => baseline.listen(0, '127.0.0.1', r));

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-bench-bridge-'));
const bridge = await startBridge(['--no-external'], { XDG_DATA_HOME: home, XDG_CONFIG_HOME: home });
try {
  const body = JSON.stringify({ cmd: 'plugin:app|version' });
  const ours = await timeCalls(bridge.port, { Host: `127.0.0.1:${bridge.port}`, 'X-Veltrane-Token': bridge.token }, body, calls);
  const node = await timeCalls(baseline.address().port, {}, body, calls);
  console.log(`== bridge calls on a kept-alive connection (${calls})`);
  console.log(`bridge:  p50 ${fmt(ours.p50)} ms, ${fmt(ours.perSecond, 0)} calls/s`);
  console.log(`node.js: p50 ${fmt(node.p50)} ms, ${fmt(node.perSecond, 0)} calls/s`);
  console.log(`calls/s ratio ${fmt(ours.perSecond / node.perSecond)}x (target >= 0.3); p50 target < 1 ms`);

  console.log('== wallet_save through the bridge');
  await bridge.invoke('wallet_create');
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const headers = { Host: `127.0.0.1:${bridge.port}`, 'X-Veltrane-Token': bridge.token };
  const save = JSON.stringify({ cmd: 'wallet_save', args: { pin: '123456' } });
  await post(agent, bridge.port, headers, save);
  const saves = [];
  for (let i = 0; i < 20; i++) {
    const t = process.hrtime.bigint();
    await post(agent, bridge.port, headers, save);
    saves.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  agent.destroy();
  saves.sort((a, b) => a - b);
  const raw = Number(/raw argon2id[^:]*:\s+([\d.]+)/.exec(execFileSync(path.join(buildDir, 'bench', 'bench_wallet'), ['10'], { encoding: 'utf8' }))[1]);
  const saveMs = saves[10];  // the median, as bench_wallet reports the raw call
  console.log(`wallet_save: ${fmt(saveMs, 2)} ms; raw Argon2id: ${fmt(raw, 2)} ms; ${fmt(saveMs / raw)}x (target <= 1.15)`);

  console.log(`== bridge memory after 40 indexes of ${files} files`);
  const folder = path.join(home, 'indexed');
  for (let d = 0; d < files / 100; d++) {
    const dir = path.join(folder, `d${String(d).padStart(4, '0')}`);
    fs.mkdirSync(dir, { recursive: true });
    for (let f = 0; f < 100; f++) fs.writeFileSync(path.join(dir, `f${f}.bin`), `file ${d}/${f}\n`.repeat(1 + (f % 50)));
  }
  const atStart = rssKiB(bridge.child.pid);
  const allocated = await bridge.invoke('storage_allocate', { capacityGb: 1, path: folder });
  if (!allocated.ok) throw new Error(allocated.error);
  let peak = 0;
  for (let i = 0; i < 40; i++) {
    const index = await bridge.invoke('storage_index_files');
    if (!index.ok || index.value.length !== files) throw new Error(`index ${i}: ${JSON.stringify(index).slice(0, 200)}`);
    peak = Math.max(peak, rssKiB(bridge.child.pid));
  }
  const afterIndexes = rssKiB(bridge.child.pid);
  await new Promise((r) => setTimeout(r, 3000));
  const idle = rssKiB(bridge.child.pid);
  const mib = (k) => fmt(k / 1024, 1);
  console.log(`RSS at start ${mib(atStart)} MiB, peak ${mib(peak)} MiB, after 40 indexes ${mib(afterIndexes)} MiB, idle 3 s later ${mib(idle)} MiB`);
  console.log(`targets: <= ${files > 100000 ? 300 : 40} MiB; back under 20 MiB when idle`);
} finally {
  await bridge.stop();
  baseline.close();
  fs.rmSync(home, { recursive: true, force: true });
}
