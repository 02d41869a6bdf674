// The settings record as it is read back, what a typed API
// endpoint must be, and the account export document.
import './local_storage.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { accountExportDocument, accountExportName, accountExportText } from '../../../ui/settings/account-export.js';
import { checkApiEndpoint, readSettings } from '../../../ui/settings/settings-store.js';

beforeEach(() => localStorage.clear());

test('the settings read back with their defaults; damaged or wrongly typed parts read as the defaults', () => {
  const defaults = { profile: {}, preferences: { notifications: true, theme: 'dark' } };
  const cases = [
    [undefined, defaults],
    ['{', defaults],
    ['[1]', defaults],
    ['"x"', defaults],
    ['{"profile":{"username":"ann","bio":7},"preferences":{"notifications":false}}',
      { profile: { username: 'ann' }, preferences: { notifications: false, theme: 'dark' } }],
    ['{"profile":[],"preferences":{"notifications":"no"}}', defaults],
  ];
  for (const [stored, wanted] of cases) {
    localStorage.clear();
    if (stored !== undefined) localStorage.setItem('settings', stored);
    assert.deepEqual(readSettings(), wanted, String(stored));
  }
});

test('an API endpoint is a full http(s) address', () => {
  const endpoints = [
    ['  https://api.example/v1///  ', { value: 'https://api.example/v1' }],
    ['http://127.0.0.1:8080/', { value: 'http://127.0.0.1:8080' }],
    ['', { error: 'Enter a valid API URL' }],
    [' / ', { error: 'Enter a valid API URL' }],
    ['api.example', { error: 'The API endpoint must be a full http:// or https:// address' }],
    ['ftp://api.example', { error: 'The API endpoint must be a full http:// or https:// address' }],
    ['javascript:alert(1)', { error: 'The API endpoint must be a full http:// or https:// address' }],
    ['file:///tmp', { error: 'The API endpoint must be a full http:// or https:// address' }],
  ];
  for (const [typed, answer] of endpoints) assert.deepEqual(checkApiEndpoint(typed), answer, JSON.stringify(typed));
});

test('the account export lists the state, the wallet\'s tasks, profile and preferences, and the settings, in order', () => {
  const address = '0xabc';
  const stored = {
    'tasks::0xabc': '{"follow_x":{"completed":true,"rewarded":true,"timestamp":5}}',
    'profile::0xabc': '{"username":"ann"}',
    'prefs::0xabc': 'not json',
    'tasks::0xother': '{"join_dc":{"completed":true}}',
  };
  const state = { address, balance: 1.5, staked: 0.2, storage: 25, earned: 0.3, claimable: 0.1, uptime: 9, network: 'testnet' };
  const settings = { profile: { username: 'ann' }, preferences: { notifications: true, theme: 'dark' } };
  const document = accountExportDocument({ state, settings, read: (key) => stored[key] });
  assert.deepEqual(Object.keys(document), ['address', 'balance', 'staked', 'storage', 'earned', 'claimable', 'tasks', 'profile', 'preferences', 'settings']);
  assert.deepEqual(document, {
    address, balance: 1.5, staked: 0.2, storage: 25, earned: 0.3, claimable: 0.1,
    tasks: { follow_x: { completed: true, rewarded: true, timestamp: 5 } },
    profile: { username: 'ann' },
    preferences: {},
    settings,
  });
  assert.equal(accountExportText(document), JSON.stringify(document, null, 2));
  assert.equal(accountExportName(address), 'veltrane-account-0xabc.json');
  const empty = accountExportDocument({ state, settings, read: () => undefined });
  assert.deepEqual([empty.tasks, empty.profile, empty.preferences], [{}, {}, {}]);
});
