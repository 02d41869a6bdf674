// The wallet chart's figures: earnings by local day from the reward ledger.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { dailyEarnings } from '../../../ui/dashboard/earnings.js';

test('earnings are summed per local day over the last days; faucet funds, transfers and damaged entries are not earnings', () => {
  const now = new Date(2026, 11, 16, 15, 0).getTime();
  const at = (daysAgo, hour) => new Date(2026, 11, 16 - daysAgo, hour).getTime();
  const entries = [
    { type: 'claim', amount: 0.5, timestamp: at(0, 9) },
    { type: 'task', amount: 0.15, timestamp: at(0, 0) },
    { type: 'referral', amount: 0.1, timestamp: at(2, 23) },
    { type: 'claim', amount: 1, timestamp: at(6, 1) },
    { type: 'claim', amount: 7, timestamp: at(7, 12) },  // before the first day shown
    { type: 'faucet', amount: 25, timestamp: at(0, 10) },
    { type: 'transfer', amount: -5, timestamp: at(0, 11) },
    { type: 'claim', amount: Infinity, timestamp: at(0, 11) },
    { type: 'claim', amount: '3', timestamp: at(0, 11) },
    { type: 'claim', amount: 2 },
    null,
  ];
  const { labels, values, any } = dailyEarnings(entries, { now });
  assert.equal(labels.length, 7);
  assert.equal(labels[6], new Date(now).toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));
  assert.deepEqual(values, [1, 0, 0, 0, 0.1, 0, 0.65]);
  assert.equal(any, true);
  assert.deepEqual(dailyEarnings([{ type: 'faucet', amount: 25, timestamp: now }], { now }), { labels, values: [0, 0, 0, 0, 0, 0, 0], any: false });
  assert.equal(dailyEarnings('not a list', { now }).any, false);
});

test('an entry that says what it moved earned what it added to the earned figure: node rewards and network rewards, not claims, stakes or the opening', () => {
  const now = new Date(2026, 11, 16, 15, 0).getTime();
  const meta = (effect) => ({ network: 'testnet', effect });
  const entries = [
    { type: 'opening', amount: 1, timestamp: now, meta: meta({ free: 1, earned: 5 }) },
    { type: 'node_reward', amount: 0.3, timestamp: now, meta: meta({ claimable: 0.3, earned: 0.3 }) },
    { type: 'claim', amount: 0.3, timestamp: now, meta: meta({ claimable: -0.3, free: 0.3 }) },
    { type: 'stake', amount: 2, timestamp: now, meta: meta({ free: -2, staked: 2 }) },
    { type: 'task', amount: 0.15, timestamp: now, meta: meta({ free: 0.15, earned: 0.15 }) },
    { type: 'referral', amount: 0.1, timestamp: now, meta: meta({ pending: 0.1 }) },
    { type: 'network', amount: 4, timestamp: now, meta: meta({ free: 4 }) },
  ];
  const { values } = dailyEarnings(entries, { now });
  assert.equal(values[6], 0.45);
});
