// The wallet's earnings by day, from its reward ledger: what the person
// really earned (node rewards, tasks, referrals), never faucet funds,
// transfers, stakes or the moving of rewards into the balance. An entry
// that says what it moved (`meta.effect`) earned what it added to the
// earned figure; an older entry, its positive amount unless it was faucet
// funds or a transfer.
const NOT_EARNINGS = new Set(['faucet', 'transfer']);
const DAY_MS = 24 * 60 * 60 * 1000;

const startOfDay = (time) => {
  const d = new Date(time);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const finitePositive = (value) => typeof value === 'number' && Number.isFinite(value) && value > 0;

function earningOf(entry) {
  if (!isRecord(entry) || typeof entry.timestamp !== 'number' || !Number.isFinite(entry.timestamp)) return 0;
  const effect = isRecord(entry.meta) && isRecord(entry.meta.effect) ? entry.meta.effect : null;
  // The figures carried over when books began were earned before: not on that day.
  if (effect) return entry.type !== 'opening' && finitePositive(effect.earned) ? effect.earned : 0;
  return !NOT_EARNINGS.has(entry.type) && finitePositive(entry.amount) ? entry.amount : 0;
}

// The last `days` local days, oldest first: their labels ("Dec 14") and what
// was earned on each (6 decimals). `any` tells whether the ledger holds an
// earning at all, so that an empty chart can say so.
export function dailyEarnings(entries, { days = 7, now = Date.now() } = {}) {
  const today = startOfDay(now);
  const starts = Array.from({ length: days }, (_, i) => startOfDay(today - (days - 1 - i) * DAY_MS + DAY_MS / 2));
  const values = new Array(days).fill(0);
  let any = false;
  for (const entry of Array.isArray(entries) ? entries : []) {
    const earned = earningOf(entry);
    if (!(earned > 0)) continue;
    any = true;
    const at = starts.indexOf(startOfDay(entry.timestamp));
    if (at >= 0) values[at] += earned;
  }
  const labels = starts.map((start) => new Date(start).toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));
  return { labels, values: values.map((v) => Math.round(v * 1e6) / 1e6), any };
}
