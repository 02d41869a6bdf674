// The node explorer at scale, in Chromium through the real bridge: the page
// store's public node list holds 0, 1,000, 10,000 and 50,000 records (the explorer
// reads that list, which the dashboard keeps), and for each the bench
// prints
//  - the time from navigation until the listing is drawn and painted
//    (target: at most 0.8 s and within 1.2x of the empty explorer, measured
//    in the same run);
//  - one search keystroke, from the input event until the next frame is
//    painted (target: at most 50 ms), over a query typed one letter at a time.
// Medians of interleaved runs.
// Run: VELTRANE_BUILD_DIR=build node bench/explorer.mjs [runs]
import { desktopPages, openBrowser } from '../tests/ui/page_harness.mjs';

const runs = Number(process.argv[2] ?? 5);
const SIZES = [0, 1000, 10000, 50000];
const QUERY = 'node_7a';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Records as a long-running network would have them: ids, addresses,
// statuses, both networks, node kinds and figures.
function records(count) {
  const hex = (i, width) => (i * 2654435761 >>> 0).toString(16).padStart(8, '0').repeat(Math.ceil(width / 8)).slice(0, width);
  const statuses = ['running', 'paused', 'stopped'];
  return Array.from({ length: count }, (_, i) => ({
    nodeId: `node_${hex(i + 1, 12)}`,
    address: `0x${hex(i + 7, 40)}`,
    status: statuses[i % 3],
    network: i % 4 === 0 ? 'mainnet' : 'testnet',
    storage: 25 + (i % 200),
    stake: (i % 97) * 1.25,
    uptime: (i % 500) / 7,
    peers: i % 12,
    blocks: i * 13,
    claimable: (i % 31) / 100,
    lastSeen: Date.UTC(2026, 11, 1) + i * 1000,
    veltclick: i % 5 === 0,
    genesis: i % 7 === 0,
  }));
}

const pages = await desktopPages();
const { browser, page } = await openBrowser();
const explorerUrl = new URL('nodeexplorer.html', pages.url).href;

async function seed(list) {
  await page.goto(pages.url);
  await page.evaluate(async (text) => {
    pageStore.setItem('public_nodes', text);
    await pageStore.flushed();
  }, JSON.stringify(list));
}

// Navigation start until the listing note is set and a frame has been painted after it.
async function openTime() {
  await page.goto(explorerUrl);
  await page.waitForFunction(() => document.getElementById('explorerListingNote').textContent !== 'Live listing');
  return page.evaluate(() => new Promise((done) => {
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      done(performance.now() - (nav ? nav.startTime : 0));
    }));
  }));
}

// Each keystroke of the query: the input event until the frame that shows
// it has been painted (the task after that frame's callbacks).
function keystrokeTimes(query) {
  return page.evaluate(async (text) => {
    const field = document.getElementById('explorerSearch');
    const painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const times = [];
    for (let i = 1; i <= text.length; i++) {
      await painted();
      const t0 = performance.now();
      field.value = text.slice(0, i);
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      times.push(performance.now() - t0);
    }
    field.value = '';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return times;
  }, query);
}

try {
  const lists = new Map(SIZES.map((n) => [n, records(n)]));
  const open = new Map(SIZES.map((n) => [n, []]));
  const keys = new Map(SIZES.map((n) => [n, []]));
  await seed(lists.get(10000));
  await openTime(); // warm-up: caches and the compiled scripts
  for (let run = 0; run < runs; run++) {
    for (const n of SIZES) {
      await seed(lists.get(n));
      open.get(n).push(await openTime());
      keys.get(n).push(...(await keystrokeTimes(QUERY)));
    }
  }
  const empty = median(open.get(0));
  for (const n of SIZES) {
    const shown = median(open.get(n));
    const rows = n.toLocaleString('en-US');
    console.log(`${rows.padStart(7)} records: listed and painted ${(shown / 1000).toFixed(3)} s (${(shown / empty).toFixed(2)}x the empty explorer; target <= 0.8 s, <= 1.2x); `
      + `search keystroke median ${median(keys.get(n)).toFixed(1)} ms, worst ${Math.max(...keys.get(n)).toFixed(1)} ms (target <= 50 ms)`);
  }
} finally {
  await browser.close();
  await pages.stop();
}
