import './local_storage.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { composeKey, readFlag, readJson, readNumber, storage, writeJson } from '../../../ui/store.js';

beforeEach(() => localStorage.clear());

test('numbers read back as stored, with the default for absent or non-numeric text', () => {
  const cases = [
    [undefined, 1, 1], ['2.5', 1, 2.5], ['0', 1, 0], ['-3', 1, -3], ['abc', 7, 7], ['', 7, 7], ['  ', 7, 7],
    ['NaN', 4, 4], ['Infinity', 4, 4], ['1e3', 0, 1000],
  ];
  for (const [stored, fallback, expected] of cases) {
    localStorage.clear();
    if (stored !== undefined) storage.set('n', stored);
    assert.equal(readNumber('n', fallback), expected, `stored ${JSON.stringify(stored)}`);
  }
});

test('flags, records and composed keys', () => {
  for (const [stored, expected] of [['true', true], ['false', false], ['1', false], ['TRUE', false], [undefined, false]]) {
    localStorage.clear();
    if (stored !== undefined) storage.set('f', stored);
    assert.equal(readFlag('f'), expected, String(stored));
  }
  storage.set('n', 0.1 + 0.2);
  assert.equal(storage.get('n'), '0.30000000000000004');
  writeJson('list', [{ a: 1 }]);
  assert.deepEqual(readJson('list', []), [{ a: 1 }]);
  assert.deepEqual(readJson('missing', []), []);
  storage.set('broken', '[{');
  assert.throws(() => readJson('broken', []), SyntaxError);
  assert.equal(storage.get('broken'), '[{', 'a corrupt list is left as it is');
  storage.del('broken');
  assert.equal(storage.get('broken'), undefined);
  assert.equal(composeKey('ledger_authoritative', 'testnet', '0xabc'), 'ledger_authoritative::testnet::0xabc');
});
