// The dashboard's charts and reward feed: the node's recent activity as a
// live line chart, the wallet's earnings by day, and the newest reward entries.
// Chart.js is the page global `Chart`; without it both charts are absent and
// the rest of the dashboard works.
import { registerFeature } from './core/features.js';
import { drawWhenSeen, forgetChart } from './view/chart-drawing.js';
import { setDisabled, setListItems, setText } from './view/dom-write.js';
import { dailyEarnings } from './dashboard/earnings.js';
import { axisNumber, localTime, showsAtSixDecimals } from './core/format.js';
import { RewardLedger, state } from './core/state.js';

const SAMPLE_GAP_MS = 4000;
const SAMPLES_KEPT = 20;
const TICK = '#94a3b8';
const GRID = 'rgba(30,41,59,0.4)';

// The node chart's series: label, the value pushed per sample, axis, colours, filled.
const NODE_SERIES = [
  ['Uptime (h)', (m) => number(m.uptime).toFixed(2), 'y', '#34d399', 'rgba(52,211,153,0.16)', false],
  ['Peers', (m) => number(m.peers), 'y1', '#60a5fa', 'rgba(96,165,250,0.16)', false],
  ['Blocks', (m) => number(m.blocks), 'y1', '#f59e0b', 'rgba(245,158,11,0.16)', false],
  ['Claimable', (m) => number(m.claimable).toFixed(6), 'y', '#c084fc', 'rgba(192,132,252,0.18)', true],
  ['Genesis Runs', (m) => number(m.genesisRuns), 'y1', '#fb7185', 'rgba(251,113,133,0.16)', false],
  ['Network Tests', (m) => number(m.networkTestRuns), 'y1', '#22d3ee', 'rgba(34,211,238,0.16)', false],
];
const charts = { node: null, wallet: null, walletEntries: 0, walletDay: '', lastSample: -Infinity };

// Missing or non-numeric values count as 0.
function number(value) {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// The canvas and the library, or null when either is missing.
function canvasFor(id) {
  const canvas = document.getElementById(id);
  return canvas && typeof window.Chart === 'function' ? canvas : null;
}

// The wallet chart plots the ledger's earnings of the last days; with none
// at all it draws no line and says so.
const ledgerEntries = () => (state.address ? RewardLedger.get(state.address) : []);
const today = () => new Date().toDateString();

function walletSeries(entries) {
  charts.walletEntries = entries.length;
  charts.walletDay = today();
  return dailyEarnings(entries);
}

function showWalletEmpty(empty) {
  document.getElementById('walletChartEmpty')?.classList.toggle('hidden', !empty);
}

export function initWalletChart() {
  const canvas = canvasFor('walletChart');
  if (!canvas) return;
  forgetChart(charts.wallet);
  charts.wallet?.destroy();
  const series = walletSeries(ledgerEntries());
  showWalletEmpty(!series.any);
  charts.wallet = new window.Chart(canvas, {
    type: 'line',
    data: {
      labels: series.labels,
      datasets: [{
        label: 'VELT Earnings', data: series.values, borderColor: '#06b6d4',
        backgroundColor: 'rgba(6,182,212,0.15)', fill: true, tension: 0.4, hidden: !series.any,
      }],
    },
    options: {
      responsive: true,
      animation: false,
      plugins: { legend: { display: false } },
      scales: {
        x: { ticks: { color: TICK }, grid: { display: false } },
        y: { beginAtZero: true, ticks: { color: TICK, callback: axisNumber }, grid: { color: '#1e293b' } },
      },
    },
  });
}

// Redrawn when the ledger has new entries (or the day has turned); on other
// render passes nothing is summed again.
export function updateWalletChart(entries = ledgerEntries()) {
  const chart = charts.wallet;
  if (!chart || (entries.length === charts.walletEntries && today() === charts.walletDay)) return;
  const series = walletSeries(entries);
  chart.data.labels = series.labels;
  chart.data.datasets[0].data = series.values;
  chart.data.datasets[0].hidden = !series.any;
  showWalletEmpty(!series.any);
  drawWhenSeen(chart);
}

// The node chart is fed by the hook point 'node:sample' (core/node-sample.js):
// whenever a node figure is written, at every render pass and at every run
// of the dashboard ticker.
export function initNodeChart() {
  const canvas = canvasFor('nodeChart');
  if (!canvas) return;
  forgetChart(charts.node);
  charts.node?.destroy();
  charts.node = new window.Chart(canvas, {
    type: 'line',
    data: {
      labels: [],
      datasets: NODE_SERIES.map(([label, , axis, line, fill, filled]) => ({
        label, data: [], yAxisID: axis, borderColor: line, backgroundColor: fill, fill: filled, tension: 0.35,
      })),
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      plugins: { legend: { display: true, labels: { color: '#cbd5e1', boxWidth: 12 } } },
      scales: {
        x: { ticks: { color: TICK }, grid: { color: GRID } },
        y: { position: 'left', beginAtZero: true, ticks: { color: TICK, callback: axisNumber }, grid: { color: GRID } },
        y1: { position: 'right', beginAtZero: true, ticks: { color: TICK, callback: axisNumber }, grid: { drawOnChartArea: false } },
      },
    },
  });
}

// One sample at most every 4000 ms, over the whole life of the page; the
// newest 20 are kept.
export function updateNodeChart(metrics) {
  const chart = charts.node;
  if (!chart) return;
  const now = Date.now();
  if (now - charts.lastSample < SAMPLE_GAP_MS) return;
  charts.lastSample = now;
  const m = metrics ?? {};
  chart.data.labels.push(localTime());
  NODE_SERIES.forEach(([, value], i) => chart.data.datasets[i].data.push(value(m)));
  if (chart.data.labels.length > SAMPLES_KEPT) {
    chart.data.labels.shift();
    for (const dataset of chart.data.datasets) dataset.data.shift();
  }
  drawWhenSeen(chart);
}

const setTextOf = (id, text) => setText(document.getElementById(id), text);

// What the feed lists: rewards and the money that came in or went out, as
// the person did or earned it (never a stake, which only moves VELT within
// the wallet, nor a correction the books made), and the balance the wallet
// started with, which says what it is. An amount that shows as 0.000000 is
// no activity.
const FEED_LABELS = {
  task: 'task', referral: 'referral', faucet: 'faucet', claim: 'claim', transfer: 'transfer',
  node_reward: 'node reward', opening: 'starting balance',
};
const inFeed = (entry) => Object.hasOwn(FEED_LABELS, entry?.type) && showsAtSixDecimals(Math.abs(number(entry.amount)));

// Rewards below what 6 decimals show are not offered as "0.000000".
export function claimText(claimable) {
  if (showsAtSixDecimals(claimable)) return `Ready to claim ${claimable.toFixed(6)} VELT`;
  return claimable > 0 ? 'Nothing to claim yet' : 'No rewards ready to claim';
}

export function renderRewardFeed(ledger = ledgerEntries()) {
  const entries = ledger.filter(inFeed).slice(-5).reverse();
  const amount = (e) => number(e?.amount).toFixed(6);
  // A credit the network has not given is marked as pending.
  const onlyPending = (e) => {
    const effect = e?.meta?.effect;
    return effect !== null && typeof effect === 'object' && Object.keys(effect).length === 1 && effect.pending > 0;
  };
  const type = (e) => `${FEED_LABELS[e.type]}${onlyPending(e) ? ' (pending)' : ''}`;
  const latest = entries.length ? `${type(entries[0])} ${amount(entries[0])} VELT` : 'None';
  setTextOf('lastReward', latest);
  setTextOf('dashboardLastReward', latest);
  const claimable = number(state.claimable);
  setTextOf('claimStatus', claimText(claimable));
  setTextOf('dashboardClaimStatus', claimText(claimable));
  // Claim is offered only for an amount that shows.
  for (const button of document.querySelectorAll('.claim-rewards-btn')) setDisabled(button, !showsAtSixDecimals(claimable));
  const items = entries.length ? entries.map((e) => `${type(e)}: ${amount(e)} VELT`) : ['No reward activity yet.'];
  setListItems(document.getElementById('rewardFeed'), items);
}

registerFeature({
  facilities: { initWalletChart, updateWalletChart, initNodeChart, updateNodeChart, renderRewardFeed },
  hooks: {
    'dashboard:charts': () => {
      initWalletChart();
      initNodeChart();
    },
    'node:sample': (sample) => updateNodeChart(sample),
    // The ledger is read once a pass, for the feed and the chart.
    'render:feeds': () => {
      const entries = ledgerEntries();
      renderRewardFeed(entries);
      updateWalletChart(entries);
    },
  },
});
