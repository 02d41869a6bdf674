import './local_storage.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { composeKey, readFlag, readJson, readList, readNumber, storage, writeJson } from '../../../ui/core/store.js';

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

test('a page-owned list: damage reads as empty and is told once until mended', () => {
  const told = [];
  const tell = (reason) => told.push(reason);
  const cases = [
    // stored text, what it reads as, whether damage is told
    [undefined, [], false],
    ['[]', [], false],
    ['[{"nodeId":"a"},null,3]', [{ nodeId: 'a' }, null, 3], false],
    ['not json', [], true],
    ['[{"nodeId":', [], true],
    ['{"nodeId":"a"}', [], true],
    ['null', [], true],
    ['"text"', [], true],
  ];
  for (const [stored, expected, damaged] of cases) {
    localStorage.clear();
    told.length = 0;
    if (stored !== undefined) storage.set('list', stored);
    assert.deepEqual(readList('list', tell), expected, `stored ${stored}`);
    assert.deepEqual(readList('list', tell), expected, `stored ${stored}, read again`);
    assert.equal(told.length, damaged ? 1 : 0, `stored ${stored}: told once or not at all`);
    if (damaged) assert.ok(told[0] instanceof Error);
    if (stored !== undefined) assert.equal(storage.get('list'), stored, 'reading never rewrites the text');
  }

  // Mended by a write, the next damage is told again; reading well also mends.
  storage.set('list', 'not json');
  told.length = 0;
  readList('list', tell);
  writeJson('list', [1]);
  assert.deepEqual(readList('list', tell), [1]);
  storage.set('list', 'broken again');
  readList('list', tell);
  storage.set('list', '[2]');
  assert.deepEqual(readList('list', tell), [2]);
  storage.set('list', '{}');
  readList('list', tell);
  assert.equal(told.length, 3);
  assert.deepEqual(readList('other', undefined), [], 'no listener needed');
});
