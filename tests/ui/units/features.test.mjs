import { toastsShown } from './fake_document.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ACTION_NAMES, matchAction, notAvailableYet } from '../../../ui/view/actions.js';
import { publishFeatures, registerFeature } from '../../../ui/core/features.js';

test('publishing: what features provide, the not-yet notice for every other declared action', (t) => {
  t.mock.method(globalThis, 'setTimeout', () => 0);
  const createWallet = () => 'created';
  registerFeature({ actions: { createWallet }, facilities: { sampleFacility: 42 } });
  const page = publishFeatures({}, { declaredActions: ACTION_NAMES, missing: notAvailableYet });

  assert.equal(page.createWallet, createWallet);
  assert.equal(page.sampleFacility, 42);
  assert.equal(typeof page.toast, 'function', 'the feedback module registers its own facilities');
  assert.equal(typeof page.dispatchInlineAction, 'function');
  for (const name of ACTION_NAMES) if (name !== 'createWallet') assert.equal(page[name], notAvailableYet, name);
  // Every attribute text the dispatcher recognises names something published.
  for (const text of ["showTab('x')", "toggleSection('x')", "runTask('x', this)", 'activateReferral(this)', 'toggleNotif(this)', 'stake()'])
    assert.equal(typeof page[matchAction(text).name.split('(')[0]], 'function', text);

  page.stake();
  assert.deepEqual(toastsShown(), [{ text: 'This feature is not available in this build yet', type: 'info' }]);

  // A feature loaded after the publishing replaces the notice at once.
  const stake = () => 'staked';
  registerFeature({ actions: { stake } });
  assert.equal(page.stake, stake);
});

test('refused: a name provided twice, an action the dispatcher does not declare', async () => {
  const fresh = await import('../../../ui/core/features.js?refusals');
  fresh.registerFeature({ facilities: { toast: () => {} } });
  assert.throws(() => fresh.registerFeature({ facilities: { toast: () => {} } }), /toast is provided twice/);
  assert.throws(() => fresh.registerFeature({ actions: { logout: () => {} }, facilities: { logout: () => {} } }), /provided twice/);
  fresh.registerFeature({ actions: { undeclaredAction: () => {} } });
  assert.throws(() => fresh.publishFeatures({}, { declaredActions: ACTION_NAMES, missing: notAvailableYet }), /undeclaredAction/);
  const page = fresh.publishFeatures({}, { declaredActions: [...ACTION_NAMES, 'undeclaredAction'], missing: notAvailableYet });
  assert.throws(() => fresh.registerFeature({ actions: { anotherUndeclared: () => {} } }), /anotherUndeclared/);
  assert.equal(page.anotherUndeclared, undefined);
});
