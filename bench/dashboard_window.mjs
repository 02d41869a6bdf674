// The dashboard in the real window under Xvfb, unlocked, with the storage
// node running and its chart live: the CPU the window's process tree (the
// program and WebKit's processes) uses in a span shown on the overview, a
// span shown on the node tab, and a span hidden to the tray (then, for
// reference, hidden with the node stopped). The minimal
// WebKitGTK window's idle figures are measured in the same run for reference.
// Targets: at most 3 s per minute shown, 0.5 s hidden.
// Run: bench/window.sh runs it, or under a display
//   xvfb-run -a dbus-run-session -- node bench/dashboard_window.mjs [seconds]
// BENCH_SPLIT=1 also prints each process's share of every span.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { buildDir } from '../tests/e2e/bridge_process.mjs';
import { startNetwork, tempDir } from '../tests/peers/network/network_process.mjs';
import { startDatabase } from '../tests/peers/registry/database_process.mjs';
import { writeDeployment } from '../tests/ui/test_deployment.mjs';
import { automationBinary, createWalletInWindow, startDriver, waitFor, x11 } from '../tests/window/webdriver.mjs';

const span = Number(process.argv[2] ?? 60);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TICKS_PER_SECOND = 100;


function processes() {
  const parent = new Map();
  const command = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(rest[1]));
      command.set(Number(name), fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0')[0]);
    } catch { /* gone meanwhile */ }
  }
  return { parent, command };
}

// The window program's process and every process below it.
function windowTree() {
  const { parent, command } = processes();
  const root = [...command].find(([, cmd]) => cmd === automationBinary)?.[0];
  if (root === undefined) throw new Error('the window program is not running');
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) if (tree.has(ppid) && !tree.has(pid)) { tree.add(pid); grew = true; }
  }
  return tree;
}

function cpuSeconds(tree) {
  let ticks = 0;
  for (const pid of tree) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(rest[11]) + Number(rest[12]);
    } catch { /* gone meanwhile */ }
  }
  return ticks / TICKS_PER_SECOND;
}

async function measure(seconds) {
  const tree = windowTree();
  const start = cpuSeconds(tree);
  const each = new Map([...tree].map((pid) => [pid, cpuSeconds([pid])]));
  await sleep(seconds * 1000);
  if (process.env.BENCH_SPLIT) {
    const { command } = processes();
    for (const [pid, before] of each) console.log(`  ${command.get(pid)}: ${((cpuSeconds([pid]) - before) * 60 / seconds).toFixed(2)}`);
  }
  return (cpuSeconds(windowTree()) - start) * 60 / seconds;
}

function minimalWindow() {
  const out = execFileSync(path.join(buildDir, 'bench', 'bench_minimal_window'), [String(span), 'cpu'], { encoding: 'utf8' });
  const field = (k) => Number(new RegExp(`^${k} (\\S+)`, 'm').exec(out)[1]) * 60 / span;
  return { shown: field('cpu_shown_s'), hidden: field('cpu_hidden_s') };
}

const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-bench-dashboard-'));
const trayLines = [];
const trayHost = spawn('/usr/bin/python3', ['tests/peers/tray_host.py'], { stdio: ['pipe', 'pipe', 'inherit'] });
await new Promise((resolve) => readline.createInterface({ input: trayHost.stdout }).on('line', (line) => {
  trayLines.push(line);
  if (line === 'ready') resolve();
}));
const network = await startNetwork();
const db = await startDatabase();
const driver = await startDriver({ XDG_DATA_HOME: dataHome, XDG_STATE_HOME: dataHome, XDG_CACHE_HOME: path.join(dataHome, 'cache') });
const session = await driver.newSession(['--deployment', writeDeployment({ api: network.url, databaseURL: db.databaseURL })]);
try {
  await createWalletInWindow(session);
  const folder = path.join(tempDir(), 'Node Storage');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'a.bin'), Buffer.alloc(1000, 7));
  await session.runAsync(`const [folder, done] = arguments;
    window.__VELTRANE__.core.invoke('storage_allocate', { capacityGb: 1, path: folder }).then(done, done);`, folder);
  await session.run(`Object.assign(window.state, { storagePath: arguments[0], storage: 1, staked: 0.5, balance: 5 });
    window.showTab('node');
    document.getElementById('storageToggle').click();`, folder);
  await waitFor('the node running', async () => (await session.run('return window.state.nodeRunning')) === true);
  await session.run("window.showTab('overview')");
  await sleep(5000);
  const overview = await measure(span);
  await session.run("window.showTab('node')");
  await sleep(2000);
  const nodeTab = await measure(span);
  x11('close', 'Veltrane Node');
  await waitFor('the window hidden', () => x11('state', 'Veltrane Node') === 'unmapped');
  await sleep(2000);
  const hidden = await measure(span);
  if (await session.run('return window.state.nodeRunning') !== true) throw new Error('the node stopped during the run');
  // For reference: the same hidden window with the node stopped, what is
  // left without the node's own work.
  await session.run('window.NodeRuntime.stop()');
  await waitFor('the node stopped', async () => (await session.run('return window.state.nodeRunning')) === false);
  await sleep(2000);
  const hiddenStopped = await measure(span);
  const minimal = minimalWindow();
  console.log(`CPU per minute, dashboard with the node running: overview shown ${overview.toFixed(2)} s, node tab shown ${nodeTab.toFixed(2)} s (target <= 3), hidden ${hidden.toFixed(2)} s (target <= 0.5)`);
  console.log(`  hidden with the node stopped: ${hiddenStopped.toFixed(2)} s`);
  console.log(`  the minimal window idle, per minute: shown ${minimal.shown.toFixed(2)} s, hidden ${minimal.hidden.toFixed(2)} s`);
} finally {
  await session.end().catch(() => {});
  driver.stop();
  trayHost.kill();
  await db.stop();
  await network.stop();
  fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
