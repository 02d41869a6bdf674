// Page benchmarks in Chromium through the real bridge:
//  - time from navigation to the lock screen being shown;
//  - one render pass with a 1,000-entry reward ledger and a 100-record public
//    node list in the page store, while the node engine ticks (target: under
//    4 ms; it runs every 5 s);
//  - the engine's timers after 50 starts and stops (one tick timer, one peer
//    timer, the heartbeat sent by the tick).
// Run: VELTRANE_BUILD_DIR=build node bench/pages.mjs [runs]
import { confirmPhrase, desktopPages, openBrowser } from '../tests/ui/page_harness.mjs';

const runs = Number(process.argv[2] ?? 5);
const pages = await desktopPages();
const { browser, page } = await openBrowser();
try {
  const lockTimes = [];
  for (let i = 0; i < runs; i++) {
    await page.goto(pages.url);
    await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
    lockTimes.push(await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      return performance.now() - (nav ? nav.startTime : 0);
    }));
  }
  // Into the dashboard, then fill the store the way weeks of running would.
  await page.type('#newPin', '123456');
  await page.type('#confirmPin', '123456');
  await page.click('#createWallet');
  await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
  await confirmPhrase(page);
  await page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
  const perPass = await page.evaluate(() => {
    const address = window.state.address;
    const ledger = Array.from({ length: 1000 }, (_, i) => ({
      id: crypto.randomUUID(), type: 'claim', source: 'node_rewards', amount: i / 1000, timestamp: Date.now() - i * 60000, meta: {},
    }));
    pageStore.setItem(`ledger::${address}`, JSON.stringify(ledger));
    const nodes = Array.from({ length: 99 }, (_, i) => ({ nodeId: `node_${i}`, address: `0x${i}`, storage: 25, status: 'running', lastSeen: Date.now() }));
    pageStore.setItem('public_nodes', JSON.stringify(nodes));
    window.Worker.start();
    for (let i = 0; i < 20; i++) window.render();  // warm-up
    const n = 500;
    const t0 = performance.now();
    for (let i = 0; i < n; i++) window.render();
    return (performance.now() - t0) / n;
  });
  // Timers the page holds, counted by wrapping the timer functions.
  const timers = await page.evaluate(async () => {
    const live = new Set();
    const { setInterval: si, clearInterval: ci } = window;
    window.setInterval = (...a) => { const id = si(...a); live.add(id); return id; };
    window.clearInterval = (id) => { live.delete(id); ci(id); };
    window.Worker.stop();
    const before = live.size;
    for (let i = 0; i < 50; i++) {
      window.Worker.start();
      window.Worker.stop();
    }
    window.Worker.start();
    const running = live.size - before;
    window.Worker.stop();
    return { running, afterStop: live.size - before };
  });
  const sorted = [...lockTimes].sort((a, b) => a - b);
  console.log(`navigation to lock screen shown: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms over ${runs} loads`);
  console.log(`render pass (1,000 ledger entries, 100 public nodes, engine ticking): ${perPass.toFixed(3)} ms per pass (target < 4 ms)`);
  console.log(`engine intervals after 50 starts and stops: ${timers.running} while running, ${timers.afterStop} after the last stop (expected 2 and 0: the tick, which also sends the heartbeat, and the peer refresh)`);
} finally {
  await browser.close();
  await pages.stop();
}
