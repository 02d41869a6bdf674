// The page store kept by the host, in Chromium through the real bridge:
//  - one store write (a small figure), from the page's set to the host's
//    acknowledgement, with a reward ledger of 100, 10,000 and 50,000 entries
//    in the store;
//  - one money operation (a stake: the book moved on what the host holds,
//    with its ledger entry, in one write) at the same ledger sizes.
// Medians of `runs` operations each, in milliseconds.
// Run: VELTRANE_BUILD_DIR=build node bench/books.mjs [runs]
import { desktopPages, intoDashboard, openBrowser } from '../tests/ui/page_harness.mjs';

const runs = Number(process.argv[2] ?? 15);
const sizes = [100, 10000, 50000];
const pages = await desktopPages();
const { browser, page } = await openBrowser();
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
try {
  await intoDashboard(page, pages.url);
  const rows = [];
  for (const size of sizes) {
    const times = await page.evaluate(async ({ size, runs }) => {
      const address = window.state.address;
      const ledger = Array.from({ length: size }, (_, i) => ({
        id: crypto.randomUUID(), type: 'node_reward', source: 'node_engine', amount: i / 1e6, timestamp: Date.now() - i * 3600000,
        meta: { network: 'testnet', effect: { claimable: i / 1e6, earned: i / 1e6 }, since: Date.now() - i * 3600000 },
      }));
      window.pageStore.setItem(`ledger::${address}`, JSON.stringify(ledger));
      await window.pageStore.flushed();
      const write = [];
      const money = [];
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        window.pageStore.setItem('bench_figure', String(i));
        await window.pageStore.flushed();
        write.push(performance.now() - t);
        t = performance.now();
        if (!(await window.moneyBooks.stakeFromFree(0.000001, 'bench'))) throw new Error('the stake was refused');
        money.push(performance.now() - t);
      }
      return { write, money };
    }, { size, runs });
    rows.push({ entries: size, 'store write ms': median(times.write).toFixed(2), 'money operation ms': median(times.money).toFixed(2) });
  }
  console.table(rows);
} finally {
  await browser.close();
  await pages.stop();
}
