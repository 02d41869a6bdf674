// How the explorer shows long identifiers and figures.

// The first and last k characters around "..."; "Pending" for nothing yet.
export function shortenMiddle(text, k) {
  const value = typeof text === 'string' ? text : '';
  if (value === '') return 'Pending';
  if (value.length <= 2 * k) return value;
  return `${value.slice(0, k)}...${value.slice(-k)}`;
}

// A node's wallet: up to 16 characters whole, longer ones as 8 + "..." + 6.
export function shortWallet(text) {
  const value = typeof text === 'string' ? text : '';
  if (value === '') return 'Not connected';
  if (value.length <= 16) return value;
  return `${value.slice(0, 8)}...${value.slice(-6)}`;
}

// A node id: up to 17 characters whole (a generated id has 17), longer ones
// as 8 + "..." + 6, so that one long id never widens the table.
export function shortNodeId(text) {
  const value = typeof text === 'string' ? text : '';
  if (value === '') return 'Unknown Node';
  if (value.length <= 17) return value;
  return `${value.slice(0, 8)}...${value.slice(-6)}`;
}

// A whole number with the locale's digit grouping.
export const grouped = (value) => Number(value).toLocaleString();

// Decimal text (an initial supply) with grouping; other text as it is.
export function groupedDigits(text) {
  const value = typeof text === 'number' && Number.isSafeInteger(text) ? String(text) : text;
  if (typeof value !== 'string' || !/^\d+$/.test(value)) return typeof value === 'string' ? value : '';
  return BigInt(value).toLocaleString();
}

// The status pill's class: running, paused or (anything else) stopped.
export function statusClass(status) {
  const text = typeof status === 'string' ? status : '';
  if (text.includes('run')) return 'status-running';
  if (text.includes('pause')) return 'status-paused';
  return 'status-stopped';
}

export const capitalized = (text) => (text ? text[0].toUpperCase() + text.slice(1) : text);

// A time in milliseconds as the local date and time, else "Unknown".
export function seenAt(ms) {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms <= 0) return 'Unknown';
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? 'Unknown' : date.toLocaleString();
}
