// The explorer's node view: totals, trends and the table for the records
// the search and the network choice keep. Every value from the page store is
// set as text.
import {
  listingNote, networkChip, nodeRow, nodeSnapshot, nodeTotals, nodeTrends, sidebarTotals, summaryCards, visibleNodes,
} from './node-listing.js';
import { trendPaths } from './trend-graphic.js';

const byId = (id) => document.getElementById(id);

const EMPTY_TEXT = 'No visible nodes yet. Start your desktop node so it registers in the local explorer.';
const COLUMNS = ['nodeId', 'status', 'wallet', 'network', 'storage', 'stake', 'uptime', 'peers', 'blocks', 'claimable', 'lastSeen'];

function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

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

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

function rowOf(record) {
  const cells = nodeRow(record);
  const tr = document.createElement('tr');
  for (const column of COLUMNS) {
    if (column === 'status') {
      const td = document.createElement('td');
      const pill = document.createElement('span');
      pill.className = `status-pill ${cells.statusClass}`;
      pill.textContent = cells.status;
      td.appendChild(pill);
      tr.appendChild(td);
    } else {
      const td = cell(cells[column]);
      if (column === 'nodeId' || column === 'wallet') td.className = 'mono';
      tr.appendChild(td);
    }
  }
  return tr;
}

function emptyRow() {
  const tr = document.createElement('tr');
  const td = cell(EMPTY_TEXT);
  td.colSpan = COLUMNS.length;
  td.className = 'table-empty';
  tr.appendChild(td);
  return tr;
}

export function drawNodeView() {
  const network = byId('explorerNetworkFilter')?.value || 'all';
  const snapshot = nodeSnapshot(localStorage.getItem('public_nodes'));
  if (snapshot.damaged) console.error('The stored public node list is unreadable');
  const kept = visibleNodes(snapshot.records, { search: byId('explorerSearch')?.value ?? '', network });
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

  const body = byId('nodeTableBody');
  body.replaceChildren(...(kept.length ? kept.map(rowOf) : [emptyRow()]));

  setText(byId('explorerNetworkChip'), networkChip(network));
  setText(byId('explorerListingNote'), snapshot.damaged ? 'Stored node list unreadable' : listingNote(kept.length));
}
