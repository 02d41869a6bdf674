// The dashboard left running: the storage node started from the page and run
// for simulated hours in Chromium through the real bridge. The page's timers
// run on Playwright's clock, advanced a minute at a time (the engine's 5 s
// tick, the registry's 15 s heartbeat, the chart's gate), while the host
// beats in real time against the local test network and firebase-server.
// Reports the page's JS heap (after a collection), its DOM node count, its
// live timers, the runtime log's lines, the chart's samples and the bridge's
// resident memory at the start (after warm-up) and the end.
// The runtime log starts full (1000 lines), as after a long run.
// Targets: heap and DOM within 10 % of the start; the log at most 1000 lines;
// the chart at most 20 samples; timers and host memory flat.
// Run: VELTRANE_BUILD_DIR=build node bench/dashboard_soak.mjs [simulated hours]
import fs from 'node:fs';
import path from 'node:path';

import { startNetwork, tempDir } from '../tests/peers/network/network_process.mjs';
import { startDatabase } from '../tests/peers/registry/database_process.mjs';
import { desktopPages, intoDashboard, openBrowser } from '../tests/ui/page_harness.mjs';
import { writeDeployment } from '../tests/ui/test_deployment.mjs';

const hours = Number(process.argv[2] ?? 6);
const STEP_MS = 60_000;
const WARM_UP_MINUTES = 30;

// Live timers by kind, counted around whichever timer functions the page has.
function countTimers() {
  const intervals = new Set();
  const timeouts = new Set();
  const wrap = (name, set, clearName, once) => {
    const start = window[name].bind(window);
    const clear = window[clearName].bind(window);
    window[name] = (fn, ms, ...rest) => {
      let id;
      const run = typeof fn === 'function' && once ? (...a) => { set.delete(id); fn(...a); } : fn;
      id = start(run, ms, ...rest);
      set.add(id);
      return id;
    };
    window[clearName] = (id) => { set.delete(id); clear(id); };
  };
  wrap('setInterval', intervals, 'clearInterval', false);
  wrap('setTimeout', timeouts, 'clearTimeout', true);
  window.__timers = () => ({ intervals: intervals.size, timeouts: timeouts.size });
}

const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

const network = await startNetwork();
const db = await startDatabase();
const pages = await desktopPages({ args: ['--deployment', writeDeployment({ api: network.url, databaseURL: db.databaseURL })] });
const { browser, context, page } = await openBrowser();
try {
  await page.clock.install();
  await context.addInitScript(countTimers);
  await intoDashboard(page, pages.url);
  const folder = path.join(tempDir(), 'Node Storage');
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, 'a.bin'), Buffer.alloc(4096, 1));
  await pages.bridge.invoke('storage_allocate', { capacityGb: 1, path: folder });
  await page.evaluate((f) => {
    Object.assign(window.state, { storagePath: f, storage: 1, staked: 0.5, balance: 5 });
    window.showTab('node');
  }, folder);
  await page.click('#storageToggle');
  if (!(await page.evaluate(() => window.state.nodeRunning))) throw new Error('the node did not start');

  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const measure = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const metric = (name) => metrics.find((m) => m.name === name)?.value;
    const inPage = await page.evaluate(() => ({
      elements: document.getElementsByTagName('*').length,
      timers: window.__timers(),
      logLines: document.getElementById('logs').textContent.split('\n').length,
      samples: window.Chart?.getChart('nodeChart')?.data.labels.length ?? 0,
      uptimeHours: window.state.uptime,
    }));
    return { heapMiB: metric('JSHeapUsedSize') / 2 ** 20, domNodes: metric('Nodes'), listeners: metric('JSEventListeners'), ...inPage, hostRssKiB: rssKiB(pages.bridge.child.pid) };
  };
  // A simulated minute: the page's timers run, then its requests settle.
  const minute = async () => {
    await page.clock.runFor(STEP_MS);
    await page.waitForTimeout(40);
  };

  // Weeks of running fill the runtime log to its cap: start from there.
  await page.evaluate(async () => {
    const { runtimeLog } = await import('./runtime-log.js');
    for (let i = 0; i < 1000; i++) runtimeLog(`Earlier line ${i}`);
  });
  for (let m = 0; m < WARM_UP_MINUTES; m++) await minute();
  const start = await measure();
  const t0 = Date.now();
  const minutes = Math.round(hours * 60);
  for (let m = WARM_UP_MINUTES; m < minutes; m++) {
    await minute();
    if (m % 60 === 0) process.stderr.write(`  ${m / 60} h simulated\n`);
  }
  const end = await measure();
  await page.evaluate(() => window.Worker.stop());

  const row = (name, a, b, unit = '') => {
    const change = typeof a === 'number' && a !== 0 ? ` (${(((b - a) / a) * 100).toFixed(1)} %)` : '';
    console.log(`${name.padEnd(26)} ${String(a).padStart(12)} ${String(b).padStart(12)}${unit}${change}`);
  };
  console.log(`dashboard soak: ${hours} simulated hours with the node running (after ${WARM_UP_MINUTES} min warm-up), ${((Date.now() - t0) / 1000).toFixed(0)} s of real time`);
  console.log(`${'what'.padEnd(26)} ${'start'.padStart(12)} ${'end'.padStart(12)}`);
  row('JS heap used, MiB', Number(start.heapMiB.toFixed(2)), Number(end.heapMiB.toFixed(2)));
  row('DOM nodes (CDP)', start.domNodes, end.domNodes);
  row('elements in the document', start.elements, end.elements);
  row('event listeners', start.listeners, end.listeners);
  row('live intervals', start.timers.intervals, end.timers.intervals);
  row('pending timeouts', start.timers.timeouts, end.timers.timeouts);
  row('runtime log lines', start.logLines, end.logLines);
  row('node chart samples', start.samples, end.samples);
  row('node uptime, h', Number(start.uptimeHours).toFixed(2), Number(end.uptimeHours).toFixed(2));
  row('bridge RSS, KiB', start.hostRssKiB, end.hostRssKiB);
  const within = (a, b) => Math.abs(b - a) <= 0.1 * a;
  const verdict = within(start.heapMiB, end.heapMiB) && within(start.elements, end.elements) && end.logLines <= 1000 && end.samples <= 20;
  console.log(verdict ? 'within targets' : 'OUTSIDE TARGETS');
} finally {
  await browser.close();
  await pages.stop();
  await db.stop();
  await network.stop();
}
