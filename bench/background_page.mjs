// What the node's background page costs: the bridge with a node left
// running and no page open, its own headless Chromium running the pages
// against the local test network and firebase-server. Reports, over the
// measured minutes, the CPU seconds per minute and the resident memory of
// the bridge and of the background browser's process tree, and the
// heartbeats the network received.
// Run: VELTRANE_BUILD_DIR=build node bench/background_page.mjs [minutes]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startNetwork, tempDir } from '../tests/peers/network/network_process.mjs';
import { startDatabase } from '../tests/peers/registry/database_process.mjs';
import { desktopPages, intoDashboard, openBrowser } from '../tests/ui/page_harness.mjs';
import { writeDeployment } from '../tests/ui/test_deployment.mjs';

const minutes = Number(process.argv[2] ?? 3);
// Linux counts CPU time in ticks of 1/100 s.
const TICKS = 100;
process.env.XDG_CACHE_HOME = tempDir();

// Every process under pid (itself included), from /proc.
function tree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return all;
}

// CPU seconds used so far and memory in MiB (proportional set size: pages
// shared between the processes are counted once), summed over the processes.
function usage(pids) {
  let ticks = 0;
  let rssKiB = 0;
  for (const pid of pids) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const stat = text.slice(text.lastIndexOf(')') + 2).split(' ');
      ticks += Number(stat[11]) + Number(stat[12]); // utime, stime
      rssKiB += Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return { cpu: ticks / TICKS, rssMiB: rssKiB / 1024 };
}

const network = await startNetwork();
const db = await startDatabase();
const deployment = writeDeployment({ api: network.url, databaseURL: db.databaseURL });
const pages = await desktopPages({ args: ['--deployment', deployment, '--background-browser', '/usr/bin/chromium'] });
const { browser, page } = await openBrowser();
try {
  await intoDashboard(page, pages.url);
  const folder = path.join(tempDir(), 'Node Storage');
  fs.mkdirSync(folder);
  await pages.bridge.invoke('storage_allocate', { capacityGb: 10, path: folder });
  await page.reload();
  await intoDashboard(page, pages.url);
  await page.evaluate(async () => {
    const book = `money::testnet::${window.state.address}`;
    const stored = JSON.parse(pageStore.getItem(book));
    stored.staked = 1;
    pageStore.setItem(book, JSON.stringify(stored));
    window.openBook();
    await pageStore.flushed();
  });
  await page.waitForFunction(() => window.state.staked === 1 && window.state.storage === 10);
  await page.evaluate(() => window.startNode());
  const nodeId = await page.evaluate(async () => {
    await pageStore.flushed();
    return pageStore.getItem('node_id');
  });
  await browser.close();

  const bridgePid = pages.bridge.child.pid;
  const browserPids = () => tree(bridgePid).filter((p) => p !== bridgePid);
  const heartbeats = () => JSON.parse(fs.readFileSync(network.stateFile, 'utf8')).networks.testnet.nodes[nodeId]?.heartbeats ?? 0;
  // The background page starts within seconds; a minute of warm-up.
  await new Promise((resolve) => setTimeout(resolve, 60_000));
  const chromium = browserPids();
  if (chromium.length === 0) throw new Error('no background page was started');
  const start = { bridge: usage([bridgePid]), browser: usage(chromium), beats: heartbeats(), at: Date.now() };
  let peakBrowser = start.browser.rssMiB;
  const until = Date.now() + minutes * 60_000;
  while (Date.now() < until) {
    await new Promise((resolve) => setTimeout(resolve, 5000));
    peakBrowser = Math.max(peakBrowser, usage(browserPids()).rssMiB);
  }
  const end = { bridge: usage([bridgePid]), browser: usage(browserPids()), beats: heartbeats(), at: Date.now() };
  const perMinute = (a, b) => ((b - a) * 60_000) / (end.at - start.at);
  const row = (name, a, b, peak) => `${name.padEnd(16)} ${perMinute(a.cpu, b.cpu).toFixed(2).padStart(8)} CPU s/min ${b.rssMiB.toFixed(0).padStart(6)} MiB (PSS)${peak ? ` (peak ${peak.toFixed(0)})` : ''}`;
  console.log(`the node's background page, ${((end.at - start.at) / 60000).toFixed(1)} min measured (${os.cpus().length} CPUs)`);
  console.log(row('bridge', start.bridge, end.bridge));
  console.log(row(`browser (${browserPids().length} processes)`, start.browser, end.browser, peakBrowser));
  console.log(`heartbeats received: ${end.beats - start.beats}`);
} finally {
  await browser.close().catch(() => {});
  await pages.stop();
  await db.stop();
  await network.stop();
}
