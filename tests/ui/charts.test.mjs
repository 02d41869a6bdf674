// The dashboard's charts and reward feed in Chromium through the real bridge:
// the node chart's sample gate and window, the wallet chart, the feed, and a
// dashboard that works without the charting library.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { intoDashboard } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

// The node chart's labels and series as the page holds them.
const nodeChart = (page) =>
  page.evaluate(() => {
    const chart = window.Chart?.getChart('nodeChart');
    if (!chart) return null;
    return { labels: chart.data.labels.length, series: Object.fromEntries(chart.data.datasets.map((d) => [d.label, [...d.data]])) };
  });

describe('charts and reward feed', () => {
  let f, page;
  before(async () => {
    f = await pageFixture();
    page = f.page;
    await page.clock.install();
    await intoDashboard(page, f.url);
  });
  after(() => f?.stop());

  test('the node chart takes one sample per 4 s however many fields change, and keeps the newest 20', async () => {
    assert.ok(await nodeChart(page), 'the node chart exists');
    assert.equal(await page.evaluate(() => window.Chart.getChart('walletChart').data.datasets[0].label), 'VELT Earnings');
    // The page's own timers stand still; only its clock moves, by hand.
    let now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(now + 1000);
    const advance = (ms) => page.clock.setSystemTime((now += ms));
    await advance(5000);
    const before = (await nodeChart(page)).labels;
    await page.evaluate(() => {
      window.state.uptime = 1.5;
      window.state.blocks = 42;
      window.state.peers = 7;
    });
    const once = await nodeChart(page);
    assert.equal(once.labels, before + 1, 'three writes in one tick give one sample');
    // The first write offers the sample, with the state as it is then.
    assert.deepEqual(Object.keys(once.series), ['Uptime (h)', 'Peers', 'Blocks', 'Claimable', 'Genesis Runs', 'Network Tests']);
    assert.equal(once.series['Uptime (h)'].at(-1), '1.50');
    assert.equal(once.series.Claimable.at(-1), '0.000000');
    await page.evaluate(() => window.updateNodeChart({ uptime: 99 }));
    assert.equal((await nodeChart(page)).labels, before + 1, 'a sample within 4 s is dropped');

    for (let i = 1; i <= 25; i++) {
      await advance(4000);
      await page.evaluate((n) => window.updateNodeChart({ blocks: n, peers: 'many' }), i);
    }
    const window20 = await nodeChart(page);
    assert.equal(window20.labels, 20);
    assert.deepEqual(window20.series.Blocks, Array.from({ length: 20 }, (_, k) => k + 6), 'samples 6 to 25');
    assert.ok(window20.series.Peers.every((v) => v === 0), 'a value that is no number counts as 0');
  });

  test('a chart is drawn when its data changed and it can be seen; a render pass with nothing new writes nothing', async () => {
    await page.evaluate(() => {
      const chart = window.Chart.getChart('nodeChart');
      window.__draws = 0;
      const update = chart.update.bind(chart);
      chart.update = (...args) => {
        window.__draws++;
        return update(...args);
      };
    });
    const sample = async (n) => {
      await page.clock.runFor(5000);
      return page.evaluate((blocks) => {
        window.updateNodeChart({ blocks });
        return [window.__draws, window.Chart.getChart('nodeChart').data.datasets[2].data.at(-1)];
      }, n);
    };
    const tab = async (id) => {
      await page.evaluate((t) => window.showTab(t), id);
      await page.clock.runFor(100);
      return page.evaluate(() => window.__draws);
    };
    assert.deepEqual(await sample(1), [1, 1], 'drawn at once where it is seen');
    assert.equal(await page.evaluate(() => window.Chart.getChart('nodeChart').options.animation), false, 'updates are not animated');
    // On another tab the samples are kept but not drawn; back on the
    // dashboard, they are drawn once.
    await tab('wallet');
    assert.deepEqual(await sample(2), [1, 2]);
    assert.deepEqual(await sample(3), [1, 3]);
    assert.equal(await tab('overview'), 2, 'drawn once on coming back');
    // Nothing changed between two passes: no text, attribute or list is written again.
    const writes = await page.evaluate(() => {
      window.render();
      const observer = new MutationObserver(() => {});
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      window.render();
      const records = observer.takeRecords();
      observer.disconnect();
      return records.map((r) => `${r.type} ${r.target.id || r.target.parentElement?.id || ''} ${r.attributeName ?? ''}`);
    });
    assert.deepEqual(writes, [], 'a pass with nothing new writes nothing');
  });

  test('the wallet chart plots the ledger\'s earnings by day, and says so when there are none', async () => {
    const walletChart = () => page.evaluate(() => {
      const chart = window.Chart.getChart('walletChart');
      return {
        labels: chart.data.labels.length,
        values: [...chart.data.datasets[0].data],
        empty: !document.getElementById('walletChartEmpty').classList.contains('hidden'),
      };
    });
    // A new wallet has earned nothing: no invented figures.
    const fresh = await walletChart();
    assert.equal(fresh.labels, 7);
    assert.ok(fresh.values.every((v) => v === 0), JSON.stringify(fresh.values));
    assert.equal(fresh.empty, true);
    assert.equal(await page.$eval('#walletChartEmpty', (e) => e.textContent), 'No earnings yet. Node rewards, tasks and referrals show here by day.');
    // Earned today and yesterday; a faucet credit is no earning.
    await page.evaluate(() => {
      const now = Date.now();
      const entries = [
        { id: 'a', type: 'claim', source: 'node_rewards', amount: 0.25, timestamp: now - 86400000, meta: {} },
        { id: 'b', type: 'task', source: 's', amount: 0.15, timestamp: now, meta: {} },
        { id: 'c', type: 'faucet', source: 'f', amount: 25, timestamp: now, meta: {} },
      ];
      pageStore.setItem(`ledger::${window.state.address}`, JSON.stringify(entries));
      window.render();
    });
    const earned = await walletChart();
    assert.deepEqual(earned.values.slice(-2), [0.25, 0.15]);
    assert.equal(earned.empty, false);
  });

  test('the feed lists the newest five entries that are activity; the claim status and the Claim buttons follow claimable, never offering 0.000000', async () => {
    const shown = await page.evaluate(() => {
      const address = window.state.address;
      const entries = [
        ['opening', 1], ['task', 0.5], ['stake', 5], ['task', 0], ['network', 3], ['<img src=x onerror=alert(1)>', 9],
        ['node_reward', 0.0000004], ['node_reward', 0.0123], ['transfer', -2], ['faucet', 25], ['claim', 0.25],
      ].map(([type, amount], i) => ({ id: `e${i + 1}`, type, source: 's', amount, timestamp: i, meta: {} }));
      pageStore.setItem(`ledger::${address}`, JSON.stringify(entries));
      window.state.claimable = 0;
      window.render();
      const read = () => ({
        items: [...document.querySelectorAll('#rewardFeed li')].map((li) => li.textContent),
        markup: document.querySelector('#rewardFeed').innerHTML.includes('<img'),
        last: [document.getElementById('lastReward').textContent, document.getElementById('dashboardLastReward').textContent],
        claim: [document.getElementById('claimStatus').textContent, document.getElementById('dashboardClaimStatus').textContent],
      });
      const zero = read();
      // Only the wallet's start: it says what the balance it began with is.
      pageStore.setItem(`ledger::${address}`, JSON.stringify(entries.slice(0, 1)));
      window.render();
      const start = read().items;
      const claimButtons = () => [...document.querySelectorAll('.claim-rewards-btn')].map((b) => b.disabled);
      const offered = {};
      // Amounts around the smallest that shows at 6 decimals.
      for (const claimable of [0, 0.0000004, 0.0000006, 1.25]) {
        window.state.claimable = claimable;
        window.render();
        offered[claimable] = [read().claim[0], claimButtons()];
      }
      return { zero, start, ready: read().claim, offered };
    });
    assert.deepEqual(shown.offered, {
      0: ['No rewards ready to claim', [true, true]],
      4e-7: ['Nothing to claim yet', [true, true]],
      6e-7: ['Ready to claim 0.000001 VELT', [false, false]],
      1.25: ['Ready to claim 1.250000 VELT', [false, false]],
    });
    // No stake, no zero, no correction of the books, nothing of a kind it does not know.
    assert.deepEqual(shown.zero.items, [
      'claim: 0.250000 VELT', 'faucet: 25.000000 VELT', 'transfer: -2.000000 VELT', 'node reward: 0.012300 VELT', 'task: 0.500000 VELT',
    ]);
    assert.equal(shown.zero.markup, false);
    assert.deepEqual(shown.zero.last, Array(2).fill('claim 0.250000 VELT'));
    assert.deepEqual(shown.start, ['starting balance: 1.000000 VELT']);
    assert.deepEqual(shown.zero.claim, Array(2).fill('No rewards ready to claim'));
    assert.deepEqual(shown.ready, Array(2).fill('Ready to claim 1.250000 VELT'));
  });
});

test('without the charting library the dashboard works and the charts are simply absent', async () => {
  const f = await pageFixture();
  const { page, errors } = f.ui;
  try {
    await page.route('**/chart.umd.js', (route) => route.fulfill({ status: 404, body: '' }));
    await intoDashboard(page, f.url);
    assert.equal(await page.evaluate(() => typeof window.Chart), 'undefined');
    // The first wallet of the installation starts with 1 VELT, and the feed says so.
    assert.equal(await page.evaluate(() => document.querySelector('#rewardFeed li')?.textContent), 'starting balance: 1.000000 VELT');
    await page.evaluate(() => window.updateNodeChart({ uptime: 1 }));
    assert.deepEqual(errors, []);
  } finally {
    await f.stop();
  }
});
