// The explorer's view of the public node snapshot: which records a search
// and a network keep, their totals, the summary cards, the trend series and
// the table's cells. Records are read by type: a field of the wrong type
// counts as missing, and an entry that is no record is left out.
import { capitalized, grouped, seenAt, shortNodeId, shortWallet, statusClass } from './explorer-format.js';
import { trendSeries } from './trend-graphic.js';

const number = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const text = (value) => (typeof value === 'string' ? value : '');
const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// One stored record as the explorer reads it.
export function nodeRecord(raw) {
  return {
    nodeId: text(raw.nodeId),
    address: text(raw.address),
    status: text(raw.status),
    network: text(raw.network) || 'testnet',
    storage: number(raw.storage),
    stake: number(raw.stake),
    uptime: number(raw.uptime),
    peers: number(raw.peers),
    blocks: number(raw.blocks),
    claimable: number(raw.claimable),
    lastSeen: number(raw.lastSeen),
    runsTasks: raw.veltclick === true || raw.genesis === true || raw.networkTest === true,
  };
}

export const nodeRecords = (list) => (Array.isArray(list) ? list.filter(isRecord).map(nodeRecord) : []);

// The stored snapshot's text (null when there is none) as records; text
// that is no JSON list reads as no records and is marked damaged.
export function nodeSnapshot(text) {
  if (text === null || text === undefined) return { records: [], damaged: false };
  try {
    const list = JSON.parse(text);
    if (Array.isArray(list)) return { records: nodeRecords(list), damaged: false };
  } catch {
    // damaged below
  }
  return { records: [], damaged: true };
}

// A finder over the records: given a search text and a network choice
// ("all", "testnet", "mainnet"), the records both keep. The lower-case
// fields are made once, so each search is one pass over plain strings.
export function nodeFinder(records) {
  const keys = records.map((r) => [r.nodeId.toLowerCase(), r.address.toLowerCase(), r.status.toLowerCase()]);
  return ({ search = '', network = 'all' } = {}) => {
    const needle = search.toLowerCase();
    const kept = [];
    for (let i = 0; i < records.length; i++) {
      const r = records[i];
      if (network !== 'all' && network !== r.network) continue;
      if (needle !== '' && !keys[i].some((field) => field.includes(needle))) continue;
      kept.push(r);
    }
    return kept;
  };
}

export const visibleNodes = (records, choice) => nodeFinder(records)(choice);

export function nodeTotals(records) {
  const t = { count: records.length, storage: 0, stake: 0, uptime: 0, peers: 0, blocks: 0, claimable: 0, taskNodes: 0 };
  for (const r of records) {
    t.storage += r.storage;
    t.stake += r.stake;
    t.uptime += r.uptime;
    t.peers += r.peers;
    t.blocks += r.blocks;
    t.claimable += r.claimable;
    if (r.runsTasks) t.taskNodes += 1;
  }
  const { uptime, ...totals } = t;
  return { ...totals, meanUptime: t.count === 0 ? 0 : uptime / t.count };
}

export const networkChip = (network) => (network === 'all' ? 'All Networks' : capitalized(network));

export const listingNote = (count) => `${count} visible node${count === 1 ? '' : 's'}`;

export function sidebarTotals(t) {
  return {
    nodes: `${t.count} active desktop nodes`,
    storage: `${t.storage.toFixed(0)} GB total visible storage`,
    stake: `${t.stake.toFixed(2)} VELT stake securing the network`,
  };
}

// The six summary cards, in their order, as [label, value].
export function summaryCards(t) {
  return [
    ['Best Block', grouped(t.blocks)],
    ['Finalized Block', grouped(Math.max(0, t.blocks - Math.max(1, t.count)))],
    ['Average Time', t.meanUptime === 0 ? '0s' : `${Math.max(1, Math.round(t.meanUptime * 6))}s`],
    ['Last Block', t.blocks > 0 ? 'active now' : 'waiting'],
    ['TPS', String(Math.max(1, t.count))],
    ['Total Stake', `${t.stake.toFixed(2)} VELT`],
  ];
}

// The three trends: each series with its two captions.
export function nodeTrends(t) {
  const live = trendSeries(t.count, t.count + 2, Math.max(1, t.count / 4));
  const tasks = trendSeries(t.taskNodes, t.peers / Math.max(t.count, 1), 1.8);
  const rewards = trendSeries(t.claimable, t.claimable + 0.2, Math.max(0.04, t.claimable / 5));
  const peak = (series) => Math.max(...series);
  return {
    live: { series: live, value: `${t.count} online now`, peak: `Peak ${peak(live).toFixed(0)}` },
    tasks: { series: tasks, value: `${tasks.at(-1).toFixed(0)} task nodes`, peak: `Peak ${peak(tasks).toFixed(0)}` },
    rewards: { series: rewards, value: `${t.claimable.toFixed(6)} VELT`, peak: `Peak ${peak(rewards).toFixed(6)}` },
  };
}

// A table row's cells, in the columns' order, all as text; long ids and
// addresses shortened in the middle, with their whole values beside.
export function nodeRow(r) {
  return {
    nodeId: shortNodeId(r.nodeId),
    wholeNodeId: r.nodeId,
    wholeWallet: r.address,
    status: r.status || 'stopped',
    statusClass: statusClass(r.status),
    wallet: shortWallet(r.address),
    network: r.network,
    storage: `${r.storage} GB`,
    stake: `${r.stake.toFixed(2)} VELT`,
    uptime: `${r.uptime.toFixed(2)} h`,
    peers: String(r.peers),
    blocks: grouped(r.blocks),
    claimable: `${r.claimable.toFixed(6)} VELT`,
    lastSeen: seenAt(r.lastSeen),
  };
}
