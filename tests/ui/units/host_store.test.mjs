// A list's text with items appended, put together the way the host puts
// together a list whose items were appended as rows (page_store.cpp).
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { appendText } from '../../../ui/core/host-store.js';

test('items join a list as the host joins them; text that is no list is refused', () => {
  const cases = [
    ['[]', ['1'], '[1]'],
    [' [ 0 ]\n', ['1'], ' [ 0 ,1]'],
    ['[ ]', ['"x"'], '[ "x"]'],
    ['[{"n":1}]', ['{"n":2}', '{"n":3}'], '[{"n":1},{"n":2},{"n":3}]'],
    ['[1]', [], '[1]'],
    ['{}', ['1'], null],
    ['', ['1'], null],
    ['[1', ['2'], null],
    ['[{"id":', ['2'], null],
  ];
  for (const [text, items, expected] of cases) assert.equal(appendText(text, items), expected, JSON.stringify(text));
});
