import { toastsShown } from './fake_document.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addHook, runHook, runHookAsync } from '../../../ui/core/hooks.js';
import '../../../ui/view/toasts.js'; // failures are shown as toasts

test('a failing listener is reported as an error and the others still run, in order', async (t) => {
  t.mock.method(console, 'error', () => {});
  t.mock.method(globalThis, 'setTimeout', () => 0); // toasts would otherwise keep the process 3 s
  const ran = [];
  const fail = (text) => () => { throw new Error(text); };

  addHook('sync-point', (x) => ran.push(`first ${x}`));
  addHook('sync-point', fail('boom'));
  addHook('sync-point', (x) => ran.push(`third ${x}`));
  const reported = runHook('sync-point', 1);
  assert.deepEqual(ran, ['first 1', 'third 1'], 'every listener ran before runHook returned');
  await reported;

  addHook('async-point', async (x) => ran.push(`first ${x}`));
  addHook('async-point', async () => { throw new Error('late'); });
  addHook('async-point', fail('early'));
  addHook('async-point', (x) => ran.push(`fourth ${x}`));
  const settled = runHookAsync('async-point', 2);
  assert.equal(ran.length, 2, 'listeners start after the caller\'s own work');
  await settled;
  assert.deepEqual(ran.slice(2), ['first 2', 'fourth 2']);

  const shown = toastsShown();
  assert.deepEqual(shown.map((s) => s.text).sort(), ['Hook async-point: early', 'Hook async-point: late', 'Hook sync-point: boom']);
  assert.ok(shown.every((s) => s.type === 'error'));
  assert.equal(console.error.mock.callCount(), 3);
  await runHook('no-listeners');
  await runHookAsync('no-listeners');
  assert.throws(() => addHook('sync-point', 'not a function'), TypeError);
});

test('a listener that keeps failing is reported once, and again after it has succeeded in between', async (t) => {
  t.mock.method(console, 'error', () => {});
  t.mock.method(globalThis, 'setTimeout', () => 0);
  const before = toastsShown().length;
  let broken = true;
  const drawn = [];
  addHook('render:repeat', () => { if (broken) throw new Error('cannot draw'); });
  addHook('render:repeat', (x) => drawn.push(x));
  addHook('async:repeat', async () => { if (broken) throw new Error('cannot sync'); });

  for (const pass of [1, 2, 3]) await Promise.all([runHook('render:repeat', pass), runHookAsync('async:repeat')]);
  assert.deepEqual(drawn, [1, 2, 3], 'the listener after the failing one ran on every pass');
  const firstRound = toastsShown().slice(before).map((s) => s.text);
  assert.deepEqual(firstRound.sort(), ['Hook async:repeat: cannot sync', 'Hook render:repeat: cannot draw']);

  broken = false;
  await Promise.all([runHook('render:repeat', 4), runHookAsync('async:repeat')]);
  broken = true;
  await Promise.all([runHook('render:repeat', 5), runHookAsync('async:repeat')]);
  assert.equal(toastsShown().length - before, 4, 'failing again after a success is reported again');
});
