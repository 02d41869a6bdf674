// How sizes are shown.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { formatBytes, hoursAndMinutes } from '../../../ui/core/format.js';

test('byte sizes: scaled by 1024 up to terabytes, one decimal below 10, none for bytes', () => {
  const cases = [
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10239, '10.0 KB'], // 9.999 KB rounds up to one decimal, not past it
    [10240, '10 KB'],
    [600, '600 B'],
    [1048576, '1.0 MB'],
    [5368709120, '5.0 GB'],
    [1024 ** 4, '1.0 TB'],
    [2 * 1024 ** 5, '2048 TB'], // no unit past terabytes
  ];
  for (const [bytes, text] of cases) assert.equal(formatBytes(bytes), text, String(bytes));
});

test('anything but a positive number of bytes shows as none', () => {
  for (const value of [undefined, null, '', '2048', NaN, Infinity, -5, {}, [1024], true]) {
    assert.equal(formatBytes(value), '0 B', String(value));
  }
});

test('runtime as a person reads it: whole hours and minutes, rounded down', () => {
  const cases = [
    [0, '0 min'], [0.016, '0 min'], [0.75, '45 min'], [2.22, '2 h 13 min'], [1, '1 h 0 min'],
    [1234.5, '1,234 h 30 min'], [-1, '0 min'], [NaN, '0 min'], ['3', '3 h 0 min'], [null, '0 min'],
  ];
  for (const [hours, text] of cases) assert.equal(hoursAndMinutes(hours), text, String(hours));
});
