// The money rules against the host's books: two pages of one program move
// the same wallets' money through the real bridge (one store in the data
// folder), at once and in turn, across switches, locks, reloads and stale
// account answers. After every step the book, its ledger and both pages
// agree with the model of the rules, and no stake overdraws.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { startBridge } from '../e2e/bridge_process.mjs';
import { runMoneySequence } from '../support/money_model.mjs';
import { Scope } from '../support/page_fixture.mjs';
import { openBrowser, uiDirArgs } from './page_harness.mjs';
import { writeDeployment } from './test_deployment.mjs';

const STEPS = Number(process.env.MONEY_BOOKS_STEPS ?? 2000);
const scope = new Scope();
after(() => scope.close());

// A page of the program, loaded and left locked: the sequence opens the
// books itself, as unlocking does.
function programPage(page, url) {
  const loaded = async () => {
    await page.goto(url);
    await page.waitForFunction(() => window.moneyBooks && !document.body.classList.contains('app-preload'));
  };
  return {
    loaded,
    op: (name, ...args) => page.evaluate(([n, a]) => window.moneyBooks[n](...a), [name, args]),
    accrue: (amount) => page.evaluate((a) => window.moneyBooks.accrueNodeReward(window.state, a), amount),
    open: (address, network) => page.evaluate(async ([a, n]) => {
      window.state.network = n;
      window.pageStore.setItem('network', n);
      window.state.address = a;
      await window.moneyBooks.openBook();
    }, [address, network]),
    lock: () => page.evaluate(async () => {
      await window.moneyBooks.closeBook();
      window.state.address = '';
    }),
    async reload() {
      await page.evaluate(() => window.pageStore.flushed());
      await loaded();
    },
    // Once the page holds its book as the host keeps it, shows it, and its
    // ledger explains it (another page's change reaches it as news), or after
    // a few seconds, for the checks to tell. Waited for and read in the page,
    // in one call: the ledger's sums are added up there, so a long ledger is
    // not carried over at every step.
    view: (address, network) => page.evaluate(async ([a, n]) => {
      const key = `money::${n}::${a}`;
      const read = () => {
        const s = window.state;
        const sums = { free: 0, staked: 0, claimable: 0, earned: 0, pending: 0 };
        const malformed = [];
        for (const entry of JSON.parse(window.pageStore.getItem(`ledger::${a}`) ?? '[]')) {
          if (typeof entry.id !== 'string' || typeof entry.type !== 'string') malformed.push(entry);
          if (entry.meta?.network !== n) continue;
          for (const [figure, by] of Object.entries(entry.meta.effect)) sums[figure] += by;
        }
        return {
          book: JSON.parse(window.pageStore.getItem(key) ?? 'null'),
          sums,
          malformed,
          shown: { free: s.balance, staked: s.staked, claimable: s.claimable, earned: s.earned, pending: s.pendingCredit },
          storedBalance: Number(window.pageStore.getItem('balance')),
        };
      };
      const near = (x, y) => Math.abs(x - y) < 1e-6;
      const settled = async () => {
        await window.pageStore.flushed();
        const kept = await window.__VELTRANE__.core.invoke('store_read', { keys: [key] });
        if (kept.entries[key] !== window.pageStore.getItem(key)) return null;
        const view = read();
        if (!view.book) return null;
        const accrued = view.book.accrual?.amount ?? 0;
        const agrees = Object.entries(view.shown).every(([figure, value]) => near(value, view.book[figure])
          && near(view.sums[figure] + (figure === 'claimable' || figure === 'earned' ? accrued : 0), view.book[figure]));
        return agrees ? view : null;
      };
      for (const end = Date.now() + 5000; Date.now() < end; await new Promise((r) => setTimeout(r, 20))) {
        const view = await settled();
        if (view) return view;
      }
      return read();
    }, [address, network]),
  };
}

test(`${STEPS} steps of two pages moving money keep the host's books, ledger and both pages true (seed printed on failure)`, async () => {
  const seed = process.env.MONEY_SEED ? Number(process.env.MONEY_SEED) : (Math.random() * 2 ** 32) >>> 0;
  const bridge = scope.use(await startBridge(['--no-external', '--deployment', writeDeployment(), ...uiDirArgs()]), (b) => b.stop());
  const { browser, context, page } = await openBrowser();
  scope.use(browser, (b) => b.close());
  const pages = [programPage(page, bridge.url), programPage(await context.newPage(), bridge.url)];
  for (const p of pages) await p.loaded();
  try {
    const { moved } = await runMoneySequence({
      seed, steps: STEPS, pages,
      wallets: ['0xaaaa000000000000000000000000000000000001', '0xbbbb000000000000000000000000000000000002'],
    });
    assert.ok(moved > STEPS / 10, `only ${moved} stakes and races`);
  } catch (err) {
    err.message = `[MONEY_SEED=${seed}] ${err.message}`;
    throw err;
  }
});
