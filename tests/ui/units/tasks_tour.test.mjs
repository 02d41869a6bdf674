import './local_storage.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { escapeHtml, taskFramePage } from '../../../ui/tasks/task-page.js';
import { completedFromSync, createTaskRecords, onboardingUnlock } from '../../../ui/tasks/task-records.js';
import { TASKS, taskById, taskLink } from '../../../ui/tasks/task-table.js';
import { placeCard, placeCardBeside, readStep } from '../../../ui/tasks/tour-steps.js';

beforeEach(() => localStorage.clear());

const VIEW = { width: 1200, height: 800 };
const CARD = { width: 360, height: 200 };
const box = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });

test('the card beside its target on the step\'s side, kept 16 px inside the window', () => {
  const target = box(400, 300, 200, 100);
  const cases = [
    // placement, target, card, window, expected corner
    ['right', target, CARD, VIEW, { left: 618, top: 250 }],
    ['left', target, CARD, VIEW, { left: 22, top: 250 }],
    ['top', target, CARD, VIEW, { left: 320, top: 82 }],
    ['bottom', target, CARD, VIEW, { left: 320, top: 418 }],
    ['anything else', target, CARD, VIEW, { left: 320, top: 418 }],
    ['right', null, CARD, VIEW, { left: 420, top: 300 }],
    // Near the edges: pulled back inside.
    ['right', box(1000, 10, 150, 40), CARD, VIEW, { left: 824, top: 16 }],
    ['left', box(50, 700, 100, 90), CARD, VIEW, { left: 16, top: 584 }],
    // A card larger than the window keeps its top-left edge in sight.
    ['bottom', target, { width: 1300, height: 900 }, VIEW, { left: 16, top: 16 }],
  ];
  for (const [placement, t, card, view, expected] of cases) assert.deepEqual(placeCard(t, card, placement, view), expected, `${placement} ${JSON.stringify(t)}`);
});

test('the card takes the step\'s side, else the one that leaves its target free, else the centre; without a target it is centred', () => {
  const cases = [
    // the step's placement, target, placement recorded
    ['right', box(300, 300, 200, 100), 'right'],
    ['right', box(900, 300, 260, 100), 'left'], // clamped on the right it would cover the target: the opposite side
    ['top', box(300, 40, 400, 300), 'bottom'],
    ['left', box(20, 60, 900, 300), 'bottom'], // neither side nor the top is free
    ['sideways', box(300, 200, 400, 400), 'right'], // any other placement is "bottom" first
    ['bottom', box(16, 16, 1168, 768), 'center'], // the target fills the window
  ];
  const overlaps = (at, t) => at.left < t.right && at.left + CARD.width > t.left && at.top < t.bottom && at.top + CARD.height > t.top;
  for (const [placement, t, recorded] of cases) {
    const what = `${placement} ${JSON.stringify(t)}`;
    const at = placeCardBeside(t, CARD, placement, VIEW);
    assert.equal(at.placement, recorded, what);
    assert.deepEqual({ left: at.left, top: at.top }, placeCard(recorded === 'center' ? null : t, CARD, recorded, VIEW), what);
    assert.ok(at.left >= 16 && at.top >= 16 && at.left + CARD.width <= VIEW.width - 16 && at.top + CARD.height <= VIEW.height - 16, JSON.stringify(at));
    if (recorded !== 'center') assert.equal(overlaps(at, t), false, `${what}: the card covers its target`);
  }
  assert.deepEqual(placeCardBeside(null, CARD, 'right', VIEW), { left: 420, top: 300, placement: 'center' });
});

test('the stored tour step reads as a step from 0 to 10, else 0', () => {
  for (const [text, step] of [[undefined, 0], ['', 0], ['0', 0], ['4', 4], ['10', 10], ['11', 0], ['-1', 0], ['2.5', 0], ['x', 0]]) {
    assert.equal(readStep(text), step, String(text));
  }
});

test('the task table: ten tasks done once, six of them onboarding; links from their articles or the deployment', () => {
  assert.equal(TASKS.length, 10);
  assert.ok(TASKS.every((t) => t.once === true));
  assert.deepEqual(TASKS.filter((t) => t.onboarding).map((t) => t.id), ['follow_x', 'follow_ig', 'follow_tt', 'follow_yt', 'join_dc', 'join_tg']);
  const links = { follow_x: 'https://x.com/veltrane', follow_ig: 'javascript:alert(1)', follow_tt: 'x.com/relative', learn_blockchain: 'https://elsewhere.example' };
  const cases = [
    ['follow_x', 'https://x.com/veltrane'],
    ['follow_ig', null], // only http(s) addresses are opened
    ['follow_tt', null],
    ['follow_yt', null], // none in the deployment
    ['learn_blockchain', 'https://en.wikipedia.org/wiki/Blockchain'],
    ['learn_security', 'https://en.wikipedia.org/wiki/Public-key_cryptography'],
  ];
  for (const [id, link] of cases) assert.equal(taskLink(taskById(id), links), link, id);
  assert.equal(taskLink(taskById('follow_x'), undefined), null);
  assert.equal(taskById('nope'), null);
});

test('the task panel\'s page carries the title and link as text, never as markup', () => {
  const page = taskFramePage('<img src=x onerror=alert(1)> & "quotes"', 'https://x.com/a?b=1&c="2"');
  assert.ok(page.includes('<h2>&lt;img src=x onerror=alert(1)&gt; &amp; &quot;quotes&quot;</h2>'), page);
  assert.ok(page.includes('href="https://x.com/a?b=1&amp;c=&quot;2&quot;"'), page);
  assert.ok(!page.includes('<img'));
  assert.ok(page.includes('click <strong>I completed this task</strong>.'));
  assert.ok(!taskFramePage('Title', null).includes('<a '), 'no link without an address');
  assert.equal(escapeHtml("<a href='x'>"), '&lt;a href=&#39;x&#39;&gt;');
});

test('task records: per wallet, nothing without one; a damaged record reads as empty and is told', () => {
  let address = '';
  const damaged = [];
  const records = createTaskRecords({ address: () => address, onDamage: (key) => damaged.push(key) });
  records.recordAttempt('follow_x', 5);
  records.recordCompleted('follow_x', 6);
  assert.equal(localStorage.length, 0, 'nothing written while locked');
  assert.deepEqual(records.onboardingProgress(), { completed: false, attempted: false });

  address = '0xabc';
  records.recordAttempt('learn_node', 5);
  assert.deepEqual(records.onboardingProgress(), { completed: false, attempted: false }, 'a lesson opens nothing');
  records.recordAttempt('join_tg', 7);
  assert.deepEqual(records.onboardingProgress(), { completed: false, attempted: true });
  records.recordCompleted('follow_yt', 9);
  assert.deepEqual(records.onboardingProgress(), { completed: true, attempted: true });
  assert.deepEqual(JSON.parse(localStorage.getItem('tasks::0xabc')), { follow_yt: { completed: true, rewarded: true, timestamp: 9 } });
  assert.deepEqual(Object.keys(JSON.parse(localStorage.getItem('task_attempts::0xabc'))), ['learn_node', 'join_tg']);

  for (const text of ['{broken', '[1,2]', '"text"', 'null']) {
    localStorage.setItem('tasks::0xabc', text);
    assert.deepEqual(records.completed(), {}, text);
  }
  assert.equal(damaged.length, 4);
  records.recordCompleted('follow_x', 11);
  assert.deepEqual(Object.keys(JSON.parse(localStorage.getItem('tasks::0xabc'))), ['follow_x'], 'the next write replaces the damage');
});

test('the task sync\'s answer as the local record; an answer without a list is refused', () => {
  const answer = [
    { id: 'follow_x', completed: true, completedAt: 100 },
    { id: 'follow_ig', completed: false, completedAt: null },
    { id: 'join_dc', completed: true, completedAt: 'yesterday' },
    { id: 'join_tg', completed: 'true' },
    { completed: true },
    null,
    'follow_tt',
  ];
  assert.deepEqual(completedFromSync(answer, 42), {
    follow_x: { completed: true, rewarded: true, timestamp: 100 },
    join_dc: { completed: true, rewarded: true, timestamp: 42 },
  });
  assert.deepEqual(completedFromSync([], 1), {});
  for (const bad of [undefined, null, {}, 'tasks', 3]) assert.throws(() => completedFromSync(bad), TypeError, String(bad));
});

test('the gate\'s unlock rule', () => {
  const cases = [
    [{ remote: false, completed: false, attempted: false }, true, 'Desktop local mode detected. You can continue to the dashboard.'],
    [{ remote: true, completed: true, attempted: false }, true, 'At least one onboarding task is confirmed. Continue to the dashboard.'],
    [{ remote: true, completed: false, attempted: true }, true, 'A task link was opened. If you already followed or subscribed, you can continue.'],
    [{ remote: true, completed: false, attempted: false }, false, 'Open one task and confirm it here to continue.'],
  ];
  for (const [where, enabled, status] of cases) assert.deepEqual(onboardingUnlock(where), { enabled, status }, JSON.stringify(where));
});
