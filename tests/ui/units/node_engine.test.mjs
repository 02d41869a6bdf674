// The node engine under Node: reward formulas, the node id, the contact
// with the network and the tick's arithmetic (time mocked, so five-second ticks come at once).
// In Node there is no page bridge and no page origin, so nothing is sent to
// a network here; the Chromium tests cover the calls.
import './local_storage.mjs';

import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';

globalThis.window = new EventTarget();
const { NetworkContact, Worker } = await import('../../../ui/worker.js');
const { calculateNodeReward, calculateReferralReward, calculateTaskReward, nodeEarningText } = await import('../../../ui/core/rewards.js');

const logged = [];
window.addEventListener('node:runtime-log', (e) => logged.push(`${e.detail.level}: ${e.detail.message}`));

beforeEach(() => {
  localStorage.clear();
  logged.length = 0;
  NetworkContact.failures = 0;
});
afterEach(() => Worker.stop());

test('the node reward: the worked examples, the caps and the cases without reward', () => {
  const cases = [
    // uptime h, storage GB, staked, genesis, network test → amount per hour (null: none)
    { why: 'worked example: 10 h, 25 GB, no bonus', s: { uptime: 10, storage: 25, staked: 1 }, amount: 0.001415 },
    { why: 'worked example: 150 h, 100 GB, both bonuses', s: { uptime: 150, storage: 100, staked: 5, genesisActive: true, networkTestActive: true }, amount: 0.02766 },
    { why: 'genesis bonus alone', s: { uptime: 10, storage: 25, staked: 1, genesisActive: true }, amount: 0.001556 },
    { why: 'network test bonus alone', s: { uptime: 10, storage: 25, staked: 1, networkTestActive: true }, amount: 0.001486 },
    { why: 'uptime factor held at 1.2 from 120 h', s: { uptime: 120, storage: 9, staked: 1 }, amount: 0.012 },
    { why: '...and beyond', s: { uptime: 5000, storage: 9, staked: 1 }, amount: 0.012 },
    { why: 'storage factor held at 0.5 below 2.1623 GB', s: { uptime: 100, storage: 1, staked: 1 }, amount: 0.005 },
    { why: 'at the storage threshold', s: { uptime: 100, storage: 2.1623, staked: 1 }, amount: 0.005 },
    { why: 'no uptime yet: a reward of zero, not none', s: { uptime: 0, storage: 25, staked: 1 }, amount: 0 },
    { why: 'no storage', s: { uptime: 10, storage: 0, staked: 1 }, amount: null },
    { why: 'no stake', s: { uptime: 10, storage: 25, staked: 0 }, amount: null },
    { why: 'negative stake', s: { uptime: 10, storage: 25, staked: -1 }, amount: null },
    { why: 'storage missing', s: { uptime: 10, staked: 1 }, amount: null },
    { why: 'storage as text is no number', s: { uptime: 10, storage: '25', staked: 1 }, amount: null },
    { why: 'uptime that is no number counts as none', s: { uptime: NaN, storage: 25, staked: 1 }, amount: 0 },
    { why: 'a bonus flag must be true, not truthy text', s: { uptime: 10, storage: 25, staked: 1, genesisActive: 'false' }, amount: 0.001415 },
  ];
  for (const { why, s, amount } of cases) {
    const reward = calculateNodeReward(s);
    assert.deepEqual(reward, amount === null ? null : { amount }, why);
  }
  assert.equal(calculateNodeReward(undefined), null);
  assert.equal(calculateNodeReward(null), null);
});

test('what the node earns now, in words: the rate the engine accrues and its factors, or why nothing', () => {
  const running = { nodeRunning: true, storage: 25, staked: 1 };
  const cases = [
    [{ ...running, nodeRunning: false, uptime: 10 }, 'Not earning: the node is stopped'],
    [{ ...running, storage: 0, uptime: 10 }, 'Not earning: no storage allocated'],
    [{ ...running, staked: 0, uptime: 10 }, 'Not earning: nothing staked'],
    // At the start the rate is zero: it says so, and why.
    [{ ...running, uptime: 0 }, 'Earning 0.000000 VELT/h (uptime 0.00 h, the rate grows until 120 h; storage ×1.41)'],
    [{ ...running, uptime: 10, genesisActive: true, networkTestActive: true },
      'Earning 0.001627 VELT/h (uptime 10.00 h, the rate grows until 120 h; storage ×1.41; node kinds +15%)'],
    [{ ...running, storage: 1, uptime: 500 }, 'Earning 0.006000 VELT/h (uptime past 120 h, the full rate; storage ×0.50)'],
  ];
  for (const [node, text] of cases) {
    assert.equal(nodeEarningText(node), text, JSON.stringify(node));
    // The figure is the engine's own rate.
    const reward = calculateNodeReward(node);
    if (text.startsWith('Earning')) assert.ok(text.startsWith(`Earning ${reward.amount.toFixed(6)} VELT/h`), text);
  }
});

test('task and referral rewards', () => {
  const tasks = [
    [{ id: 't1', reward: 0.5 }, { amount: 0.5, source: 'task', meta: { taskId: 't1', onboarding: false } }],
    [{ id: 'gate', reward: 2, onboarding: true }, { amount: 2, source: 'task', meta: { taskId: 'gate', onboarding: true } }],
    [{ id: 'x', reward: 1, onboarding: 'true' }, { amount: 1, source: 'task', meta: { taskId: 'x', onboarding: false } }],
    [{ reward: 1 }, { amount: 1, source: 'task', meta: { taskId: null, onboarding: false } }],
    [{ id: 's', reward: '1.25' }, { amount: 1.25, source: 'task', meta: { taskId: 's', onboarding: false } }],
    [{ id: 'zero', reward: 0 }, null],
    [{ id: 'missing' }, null],
    [{ id: 'text', reward: 'lots' }, null],
    [{ id: 'blank', reward: ' ' }, null],
    [{ id: 'object', reward: { amount: 1 } }, null],
    [null, null],
    [undefined, null],
  ];
  for (const [task, expected] of tasks) assert.deepEqual(calculateTaskReward(task), expected, JSON.stringify(task));

  assert.deepEqual(calculateReferralReward(), { amount: 0.1, source: 'referral', meta: { type: 'referee' } });
  assert.deepEqual(calculateReferralReward('referrer'), { amount: 0.2, source: 'referral', meta: { type: 'referrer' } });
  assert.deepEqual(calculateReferralReward('partner'), { amount: 0.1, source: 'referral', meta: { type: 'partner' } });
});

test('the node id: drawn once in its shape, kept, and a stored one is kept as it is', (t) => {
  const id = Worker.NodeIdentity.getNodeId();
  assert.match(id, /^node_[0-9a-f]{8}-[0-9a-f]{3}$/);
  assert.equal(id.length, 17);
  assert.equal(localStorage.getItem('node_id'), id);
  assert.equal(Worker.NodeIdentity.getNodeId(), id);

  localStorage.setItem('node_id', 'node_from_registry');
  assert.equal(Worker.NodeIdentity.getNodeId(), 'node_from_registry');
  localStorage.setItem('node_id', '');
  assert.match(Worker.NodeIdentity.getNodeId(), /^node_[0-9a-f]{8}-[0-9a-f]{3}$/, 'an empty stored id is none');

  // Where the browser offers no UUID source, random bytes make the same shape.
  localStorage.clear();
  Object.defineProperty(crypto, 'randomUUID', { value: undefined, configurable: true });
  t.after(() => delete crypto.randomUUID);
  assert.match(Worker.NodeIdentity.getNodeId(), /^node_[0-9a-f]{8}-[0-9a-f]{3}$/);
});

test('the snapshot reads the state by type, fields in order', () => {
  Worker.init({ address: '0xabc', storage: 25, staked: 'lots', uptime: 1.5 }, '');
  const snap = Worker.NodeIdentity.snapshot();
  assert.deepEqual(Object.keys(snap), ['nodeId', 'address', 'storage', 'stake', 'uptime', 'version', 'platform', 'timestamp']);
  assert.deepEqual({ ...snap, nodeId: undefined, timestamp: undefined }, {
    nodeId: undefined, address: '0xabc', storage: 25, stake: 0, uptime: 1.5, version: '1.0.0', platform: 'web', timestamp: undefined,
  });
  assert.equal(snap.nodeId, localStorage.getItem('node_id'));
});

test('contact with the network: failures mark the node offline and space the retries; an acknowledgement brings it back; nothing stops it', (t) => {
  const warned = t.mock.method(console, 'warn', () => {});
  const NOW = Date.UTC(2026, 2, 1, 12, 0, 0);
  const state = { nodeRunning: true };
  Worker.init(state, '');
  const steps = [
    // what happens at which second, then: failures, offline since, next heartbeat at (s), new log lines
    ['fail', 0, 1, 0, 15, ['error: Heartbeat failed', 'error: Network unreachable: the node keeps running and retries']],
    ['fail', 15, 2, 0, 45, ['error: Heartbeat failed']],
    ['fail', 45, 3, 0, 90, ['error: Heartbeat failed']],
    ['fail', 90, 4, 0, 135, ['error: Heartbeat failed']],  // at most 45 s apart
    ['ok', 135, 0, null, 135, ['info: Network reachable again']],
    ['fail', 200, 1, 200, 215, ['error: Heartbeat failed', 'error: Network unreachable: the node keeps running and retries']],
  ];
  for (const [what, second, failures, since, next, lines] of steps) {
    logged.length = 0;
    const now = NOW + second * 1000;
    if (what === 'fail') NetworkContact.failed('Heartbeat failed', now);
    else NetworkContact.acknowledged(now);
    const offline = since === null ? null : NOW + since * 1000;
    assert.deepEqual([NetworkContact.failures, state.networkOfflineSince, state._nextHeartbeat, logged, state.nodeRunning],
      [failures, offline, NOW + next * 1000, lines, true], `${what} at ${second} s`);
  }
  assert.equal(state.networkAckAt, NOW + 135000);
  assert.deepEqual(warned.mock.calls[0].arguments, ['Node error:', 'Heartbeat failed']);
  assert.equal(localStorage.getItem('node_running'), null, 'the stored flag is never touched');
});

// A state as the dashboard builds it, running, with 25 GB and a stake.
function runningState(fields = {}) {
  return { address: '0xabc', storage: 25, staked: 1, uptime: 0, blocks: 0, peers: 3, claimable: 0, earned: 0, nodeRunning: true, lastTick: Date.now(), ...fields };
}

const NOW = Date.UTC(2026, 2, 1, 12, 0, 0);
const HOUR = 3600 * 1000;

// Mocked time: the wall clock (Date.now) moves with the timers, and can be
// set elsewhere on its own (stepWall); the page's monotonic clock
// (performance.now) moves with the timers only, plus the time the page was
// held up (holdUp: its timers throttled, the engine live).
function mockTime(t) {
  const clock = { stepped: 0, held: 0 };
  let timersNow;
  const enable = () => {
    t.mock.timers.enable({ apis: ['setInterval', 'Date'], now: NOW });
    timersNow = Date.now.bind(Date);
    Date.now = () => timersNow() + clock.stepped;
  };
  enable();
  t.mock.method(performance, 'now', () => timersNow() - NOW + clock.held);
  return {
    stepWall(ms) {
      clock.stepped += ms;
    },
    holdUp(ms) {
      clock.held += ms;
    },
    reset() {
      t.mock.timers.reset();
      clock.stepped = 0;
      clock.held = 0;
      enable();
    },
  };
}

test('a start counts none of the time before it; each 5 s tick then counts the running time since the last one, a block per 5 s and its share of the reward', (t) => {
  const time = mockTime(t);
  // Stopped an hour ago: that hour was no running time.
  const state = runningState({ lastTick: NOW - HOUR, blocks: 10, claimable: 0.5, earned: 2 });
  Worker.init(state, '');
  Worker.start();
  assert.deepEqual(
    { uptime: state.uptime, blocks: state.blocks, lastTick: state.lastTick, claimable: state.claimable, earned: state.earned },
    { uptime: 0, blocks: 11, lastTick: NOW, claimable: 0.5, earned: 2 },
  );
  assert.deepEqual(logged, [
    'info: Reward pending +0.000000 VELT | Claimable 0.500000 VELT',
    'info: Runtime 0.00h | Blocks 11 | Peers 3 | Claimable 0.500000 VELT',
    'info: Worker runtime started',
  ]);

  // A page held up for an hour while the node ran (its timers throttled):
  // the next tick counts the hour. 0.01 × min(1.2, 1/100) × log10(26): 0.000141 per hour.
  logged.length = 0;
  time.holdUp(HOUR - 5000);
  t.mock.timers.tick(5000);
  assert.deepEqual(
    { uptime: state.uptime, blocks: state.blocks, peers: state.peers, lastTick: state.lastTick, claimable: state.claimable, earned: state.earned },
    { uptime: 1, blocks: 731, peers: 3, lastTick: NOW + 5000, claimable: 0.500141, earned: 2.000141 },
  );
  assert.deepEqual(
    ['blocks', 'peers', 'node_last_tick', 'claimable', 'earned'].map((k) => localStorage.getItem(k)),
    ['731', '3', String(NOW + 5000), '0.500141', '2.000141'],
  );
  assert.deepEqual(logged, [], 'reward and runtime lines come at most every 30 seconds');

  t.mock.timers.tick(5000);
  assert.equal(state.blocks, 732);
  assert.equal(state.uptime, 1 + 5 / 3600);
  assert.ok(Math.abs(state.claimable - (0.500141 + (0.000142 * 5) / 3600)) < 1e-12, String(state.claimable));
  assert.ok(Math.abs((state.earned - 2) - (state.claimable - 0.5)) < 1e-12, 'earned grows with claimable');

  for (let i = 0; i < 4; i++) t.mock.timers.tick(5000);
  assert.equal(state.blocks, 736);
  assert.deepEqual(logged, [], 'exactly 30 seconds later is not yet more than 30');
  t.mock.timers.tick(5000);
  assert.deepEqual(logged.map((l) => l.split(' |')[0]), ['info: Reward pending +0.000000 VELT', 'info: Runtime 1.01h']);
});

test('tick edge cases: the wall clock set back or forward, no storage, no peers, stored peers, a stopped node', (t) => {
  const time = mockTime(t);
  const cases = [
    {
      why: 'the wall clock set back an hour: the tick counts its own 5 s, one block',
      wall: -HOUR,
      state: { uptime: 2, blocks: 5, claimable: 1 },
      expect: { uptime: 2 + 5 / 3600, blocks: 6, lastTick: NOW + 5000 - HOUR },
    },
    {
      why: 'the wall clock set a day forward: the tick counts its own 5 s, one block',
      wall: 24 * HOUR,
      state: { uptime: 2, blocks: 5, claimable: 1 },
      expect: { uptime: 2 + 5 / 3600, blocks: 6, lastTick: NOW + 5000 + 24 * HOUR },
    },
    {
      why: 'a stored last tick, in the past or no number, is no running time',
      state: { lastTick: undefined, uptime: 2, blocks: 5, claimable: 1 },
      expect: { uptime: 2 + 5 / 3600, blocks: 6, lastTick: NOW + 5000 },
    },
    {
      why: 'no storage: no reward and no reward line, the runtime line still',
      held: HOUR - 5000,
      state: { storage: 0, claimable: 1 },
      expect: { uptime: 1, claimable: 1 },
      lines: ['info: Runtime 1.00h | Blocks 720 | Peers 3 | Claimable 1.000000 VELT'],
    },
    { why: 'no peers known anywhere: one', state: { peers: 0 }, expect: { peers: 1 } },
    { why: 'a peer count that is no number: one', state: { peers: 'many' }, expect: { peers: 1 } },
    { why: 'counters that are no numbers start from zero', held: 5000, state: { blocks: null, claimable: 'x' }, expect: { blocks: 2 } },
    {
      why: 'the stored peer list counts first',
      stored: [{ url: 'ws://a' }, { url: 'wss://b' }],
      state: { peers: 6 },
      expect: { peers: 2 },
    },
    {
      why: 'a stopped node: the tick leaves everything alone',
      held: HOUR,
      state: { nodeRunning: false, lastTick: NOW - HOUR, blocks: 4 },
      expect: { uptime: 0, blocks: 4, lastTick: NOW - HOUR },
      lines: [],
    },
  ];
  for (const c of cases) {
    time.reset();
    localStorage.clear();
    logged.length = 0;
    if (c.stored) localStorage.setItem('vtn_peers', JSON.stringify(c.stored));
    const state = runningState(c.state);
    Worker.init(state, '');
    Worker.start();  // counts nothing before it: the case's state is set again for the next tick
    logged.length = 0;
    Object.assign(state, runningState(c.state), { _lastRuntimeLog: undefined, _lastRewardLog: undefined });
    if (c.wall) time.stepWall(c.wall);
    if (c.held) time.holdUp(c.held);
    t.mock.timers.tick(5000);
    const seen = Object.fromEntries(Object.keys(c.expect).map((k) => [k, state[k]]));
    assert.deepEqual(seen, c.expect, c.why);
    if (c.lines) assert.deepEqual(logged, c.lines, c.why);
    Worker.stop();
  }
});

test('start and stop: one timer however often; a stopped node resumes ticking when flagged running again', (t) => {
  mockTime(t);
  const state = runningState({ nodeRunning: false });
  Worker.init(state, '');
  Worker.stop();
  assert.deepEqual(logged, [], 'stopping a stopped engine says nothing');
  Worker.start();
  Worker.start();
  assert.deepEqual(logged, ['info: Worker runtime started']);
  t.mock.timers.tick(10000);
  assert.equal(state.blocks, 0, 'the timer fires, the ticks do nothing');
  state.nodeRunning = true;
  t.mock.timers.tick(5000);
  assert.equal(state.blocks, 3, 'the first running tick counts the 15 s since the start');
  for (let i = 0; i < 50; i++) {
    Worker.stop();
    Worker.start();
  }
  const before = state.blocks;
  t.mock.timers.tick(5000);
  assert.equal(state.blocks, before + 1, 'one tick per 5 s after 50 restarts, not 51');
  Worker.stop();
  t.mock.timers.tick(20000);
  assert.equal(state.blocks, before + 1, 'no tick after the stop');
  assert.equal(logged.at(-1), 'info: Worker runtime stopped');
});
