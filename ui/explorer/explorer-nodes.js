// The explorer's node view: totals, trends and the table for the records
// the search and the network choice keep. The stored list is read once per
// refresh; a search or a network choice filters the records in memory.
// Every value from the page store is set as text.
import {
  listingNote, networkChip, nodeFinder, nodeSnapshot, nodeTotals, nodeTrends, sidebarTotals, summaryCards,
} from './node-listing.js';
import { nodeTable } from './node-table.js';
import { trendPaths } from './trend-graphic.js';
import { setText } from '../view/dom-write.js';
import { storage } from '../core/store.js';

const byId = (id) => document.getElementById(id);

let snapshot = { records: [], damaged: false };
let find = nodeFinder([]);
let table = null;

function drawCards(container, cards) {
  const tiles = container.querySelectorAll('.tile');
  cards.forEach(([label, value], i) => {
    setText(tiles[i]?.querySelector('.tile-label'), label);
    setText(tiles[i]?.querySelector('strong'), value);
  });
}

function drawTrend(card, { series, value, peak }) {
  const { line, area } = trendPaths(series);
  card.querySelector('.trend-line').setAttribute('d', line);
  card.querySelector('.trend-area').setAttribute('d', area);
  setText(card.querySelector('.trend-value'), value);
  setText(card.querySelector('.trend-peak'), peak);
}

// Draws the view from the records read last.
export function drawNodeView() {
  const network = byId('explorerNetworkFilter')?.value || 'all';
  const kept = find({ search: byId('explorerSearch')?.value ?? '', network });
  const totals = nodeTotals(kept);

  const side = sidebarTotals(totals);
  setText(byId('sideNodeCount'), side.nodes);
  setText(byId('sideStorage'), side.storage);
  setText(byId('sideStake'), side.stake);
  drawCards(byId('nodeSummaryCards'), summaryCards(totals));
  const trends = nodeTrends(totals);
  drawTrend(byId('trendLive'), trends.live);
  drawTrend(byId('trendTasks'), trends.tasks);
  drawTrend(byId('trendRewards'), trends.rewards);

  table ??= nodeTable(byId('nodeTableBody'), byId('nodeTableScroll'));
  table.show(kept);

  setText(byId('explorerNetworkChip'), networkChip(network));
  setText(byId('explorerListingNote'), snapshot.damaged ? 'Stored node list unreadable' : listingNote(kept.length));
}

// Reads the stored list again, then draws.
export function refreshNodeView() {
  snapshot = nodeSnapshot(storage.get('public_nodes') ?? null);
  if (snapshot.damaged) console.error('The stored public node list is unreadable');
  find = nodeFinder(snapshot.records);
  drawNodeView();
}
