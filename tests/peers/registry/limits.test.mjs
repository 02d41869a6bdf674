// The registry's test database has a memory limit: flooded, it stops and
// says why, instead of growing until the machine runs out of memory.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { test } from 'node:test';

import { startDatabase } from './database_process.mjs';

test('past its memory limit the test database stops with status 3 and says so', async () => {
  const db = await startDatabase({ memoryLimitMb: 160 });
  const exited = once(db.child, 'exit');
  const blob = 'x'.repeat(512 << 10);
  let writes = 0;
  try {
    // Each write keeps half a MiB more; the limit is reached long before the last.
    for (; writes < 2000 && db.child.exitCode === null; writes++) await db.put(`flood/w${writes}`, blob + writes);
  } catch {
    // the database went away mid-write: what the test waits for
  }
  const [code] = await exited;
  assert.equal(code, 3);
  assert.match(db.stderr(), /stopping: \d+ MiB in use, past the limit of 160 MiB/);
  assert.ok(writes < 2000, `${writes} writes of half a MiB were taken`);
});

test('a limit below what the database needs to start is refused', async () => {
  await assert.rejects(startDatabase({ memoryLimitMb: 10 }), /--memory-limit-mb takes a number of at least 64/);
});
