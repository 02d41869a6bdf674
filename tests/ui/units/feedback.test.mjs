import { toastElements } from './fake_document.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { attempt } from '../../../ui/core/report.js';
import { installToastStack, toast } from '../../../ui/view/toasts.js';

test('toasts go into one column and are announced, errors at once', (t) => {
  t.mock.method(globalThis, 'setTimeout', () => 0);
  installToastStack();
  const stack = document.getElementById('toastStack');
  assert.equal(stack.className, 'toast-stack');
  const cases = [
    ['info', 'status', 'polite'],
    ['success', 'status', 'polite'],
    ['error', 'alert', 'assertive'],
  ];
  for (const [type, role, live] of cases) {
    const el = toast(`a ${type}`, type);
    assert.equal(el.className, `toast ${type}`);
    assert.deepEqual([el.getAttribute('role'), el.getAttribute('aria-live'), el.getAttribute('aria-atomic')], [role, live, 'true'], type);
  }
  assert.equal(toast('plain').className, 'toast info', 'info is the default type');
  assert.deepEqual(stack.children.map((el) => el.textContent), ['a info', 'a success', 'a error', 'plain'], 'oldest first: the newest is last');
  assert.equal(document.getElementById('toastStack'), stack, 'one column only');
  assert.equal(toastElements().length, 4);
});

test('work that keeps failing is reported once, again after a success, and never stops the caller', (t) => {
  t.mock.method(console, 'error', () => {});
  t.mock.method(globalThis, 'setTimeout', () => 0);
  const reports = () => toastElements().filter((el) => el.textContent.startsWith('Render sample: ')).length;
  let broken = true;
  const work = () => { if (broken) throw new Error('no target'); };
  assert.equal(attempt('Render sample', work), false);
  assert.equal(attempt('Render sample', work), false);
  assert.equal(reports(), 1);
  assert.equal(toastElements().at(-1).textContent, 'Render sample: no target');
  broken = false;
  assert.equal(attempt('Render sample', work), true);
  broken = true;
  attempt('Render sample', work);
  assert.equal(reports(), 2);
  assert.equal(attempt('Render other', () => { throw new Error('x'); }), false, 'another context is reported on its own');
  assert.equal(toastElements().at(-1).textContent, 'Render other: x');
});
