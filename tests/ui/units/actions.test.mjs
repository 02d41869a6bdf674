import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PLAIN_ACTIONS, matchAction } from '../../../ui/view/actions.js';

test('the dispatcher recognises whole attribute texts only', () => {
  const cases = [
    ["showTab('wallet')", "showTab('wallet')"],
    ["toggleSection('profile')", "toggleSection('profile')"],
    ["runTask('follow', this)", "runTask('follow', this)"],
    ["runTask('follow',this)", "runTask('follow',this)"],
    ["runTask('follow' ,  this)", "runTask('follow' ,  this)"],
    ['activateReferral(this)', 'activateReferral(this)'],
    ['createWallet()', 'createWallet'],
    ['unlock()', 'unlock'],
    ['walkthrough_steps()', 'walkthrough_steps'],
    ['pickStorageFolder()', 'pickStorageFolder'],
    ['clearNodeLogs()', 'clearNodeLogs'],
    ['  logout()  ', 'logout'],
  ];
  for (const [text, name] of cases) assert.equal(matchAction(text)?.name, name, text);
  for (const text of ['alert(1)', 'createWallet(); evil()', "showTab('a'); x()", 'createWallet', 'eval()', "runTask('x')", '', null,
    "if (event.key === 'Enter') { event.preventDefault(); createWallet(); }"])
    assert.equal(matchAction(text), null, String(text));
  assert.ok(PLAIN_ACTIONS.length > 40);
});
