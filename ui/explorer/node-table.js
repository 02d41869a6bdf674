// The node table as a window over the kept records: only the rows in view
// (and a few either side) are in the document, between two spacer rows that
// hold the height of the rest, so ten thousand records scroll like ten.
// Every value is set as text; ids and addresses come with their whole value
// as a tooltip and a copy button.
import { nodeRow } from './node-listing.js';
import { copyText } from '../view/clipboard.js';

const EMPTY_TEXT = 'No visible nodes yet. Start your desktop node so it registers in the local explorer.';
const COLUMNS = ['nodeId', 'status', 'wallet', 'network', 'storage', 'stake', 'uptime', 'peers', 'blocks', 'claimable', 'lastSeen'];
const ROW_HEIGHT = 40; // px, as the style sheet fixes it
const SPARE_ROWS = 8; // drawn beyond each edge of the view

function cell(text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function copyButton(what, value) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'copy-cell';
  button.setAttribute('aria-label', `Copy ${what}`);
  button.title = `Copy ${what}`;
  button.addEventListener('click', async () => {
    const copied = await copyText(value);
    button.title = copied ? 'Copied' : 'Unable to copy';
    button.classList.toggle('copied', copied);
    setTimeout(() => {
      button.title = `Copy ${what}`;
      button.classList.remove('copied');
    }, 1500);
  });
  return button;
}

// A shortened value with the whole of it in a tooltip and a copy button.
function longValueCell(shown, whole, what) {
  const td = document.createElement('td');
  td.className = 'mono long-value';
  const span = document.createElement('span');
  span.textContent = shown;
  if (whole) {
    span.title = whole;
    td.append(span, copyButton(what, whole));
  } else {
    td.append(span);
  }
  return td;
}

function rowOf(record) {
  const cells = nodeRow(record);
  const tr = document.createElement('tr');
  for (const column of COLUMNS) {
    if (column === 'nodeId') {
      tr.appendChild(longValueCell(cells.nodeId, cells.wholeNodeId, 'node id'));
    } else if (column === 'wallet') {
      tr.appendChild(longValueCell(cells.wallet, cells.wholeWallet, 'wallet address'));
    } else if (column === 'status') {
      const td = document.createElement('td');
      const pill = document.createElement('span');
      pill.className = `status-pill ${cells.statusClass}`;
      pill.textContent = cells.status;
      pill.title = cells.status;
      td.appendChild(pill);
      tr.appendChild(td);
    } else if (column === 'network') {
      const td = cell(cells.network, 'capped');
      td.title = cells.network;
      tr.appendChild(td);
    } else {
      tr.appendChild(cell(cells[column]));
    }
  }
  return tr;
}

function spacerRow(rows) {
  const tr = document.createElement('tr');
  tr.className = 'row-spacer';
  tr.setAttribute('aria-hidden', 'true');
  const td = document.createElement('td');
  td.colSpan = COLUMNS.length;
  td.style.height = `${rows * ROW_HEIGHT}px`;
  tr.appendChild(td);
  return tr;
}

function emptyRow() {
  const tr = document.createElement('tr');
  const td = cell(EMPTY_TEXT, 'table-empty');
  td.colSpan = COLUMNS.length;
  tr.appendChild(td);
  return tr;
}

// The table in `body`, scrolled by `viewport`: show(records) puts a new
// list in it from the top; scrolling draws the rows that come into view.
export function nodeTable(body, viewport) {
  let records = [];
  let drawn = { first: -1, last: -1 };
  let pending = false;

  function draw() {
    pending = false;
    if (records.length === 0) {
      body.replaceChildren(emptyRow());
      drawn = { first: -1, last: -1 };
      return;
    }
    // The view grows with its rows up to its greatest height, which the window bounds.
    const inView = Math.ceil(Math.max(viewport.clientHeight, window.innerHeight) / ROW_HEIGHT);
    const top = Math.floor(viewport.scrollTop / ROW_HEIGHT);
    const first = Math.max(0, top - SPARE_ROWS);
    const last = Math.min(records.length, top + inView + SPARE_ROWS);
    if (first === drawn.first && last === drawn.last) return;
    const rows = records.slice(first, last).map(rowOf);
    if (first > 0) rows.unshift(spacerRow(first));
    if (last < records.length) rows.push(spacerRow(records.length - last));
    body.replaceChildren(...rows);
    drawn = { first, last };
  }

  viewport.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(draw);
  }, { passive: true });

  return {
    show(list) {
      records = list;
      drawn = { first: -1, last: -1 };
      viewport.scrollTop = 0;
      draw();
    },
  };
}
