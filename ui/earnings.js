// The wallet's earnings by day, from its reward ledger: what the person
// really earned (claimed node rewards, tasks, referrals and the network's
// other rewards), never faucet funds or transfers.
const NOT_EARNINGS = new Set(['faucet', 'transfer']);
const DAY_MS = 24 * 60 * 60 * 1000;

const startOfDay = (time) => {
  const d = new Date(time);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

const isEarning = (entry) =>
  entry !== null && typeof entry === 'object' && !NOT_EARNINGS.has(entry.type) &&
  typeof entry.amount === 'number' && Number.isFinite(entry.amount) && entry.amount > 0 &&
  typeof entry.timestamp === 'number' && Number.isFinite(entry.timestamp);

// The last `days` local days, oldest first: their labels ("Dec 14") and what
// was earned on each (6 decimals). `any` tells whether the ledger holds an
// earning at all, so that an empty chart can say so.
export function dailyEarnings(entries, { days = 7, now = Date.now() } = {}) {
  const today = startOfDay(now);
  const starts = Array.from({ length: days }, (_, i) => startOfDay(today - (days - 1 - i) * DAY_MS + DAY_MS / 2));
  const values = new Array(days).fill(0);
  let any = false;
  for (const entry of Array.isArray(entries) ? entries : []) {
    if (!isEarning(entry)) continue;
    any = true;
    const day = startOfDay(entry.timestamp);
    const at = starts.indexOf(day);
    if (at >= 0) values[at] += entry.amount;
  }
  const labels = starts.map((start) => new Date(start).toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));
  return { labels, values: values.map((v) => Math.round(v * 1e6) / 1e6), any };
}
