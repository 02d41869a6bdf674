// The bridge killed (SIGKILL) in the middle of a stream of page store writes,
// each a figure and a ledger entry in one write: after every kill the store
// opens, holds every acknowledged write, at most the one write that was on
// its way besides, and never a figure without its ledger entry.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startBridge, underWine } from './bridge_process.mjs';

const ROUNDS = Number(process.env.VELTRANE_STORE_CRASH_ROUNDS ?? 12);
const skip = underWine && 'wine does not recover from its programs being killed by a signal';

test(`${ROUNDS} kills during a stream of writes lose at most the unacknowledged one`, { timeout: 300000, skip }, async () => {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-store-crash-'));
  const env = { XDG_DATA_HOME: dataHome };
  let acknowledged = -1;
  try {
    for (let round = 1; round <= ROUNDS; round++) {
      const bridge = await startBridge(['--no-external'], env);
      const snapshot = (await bridge.invoke('store_snapshot')).value;
      assert.equal(snapshot.error, undefined, `round ${round}: the store opens`);
      const figure = snapshot.entries.figure === undefined ? -1 : Number(snapshot.entries.figure);
      const ledger = JSON.parse(snapshot.entries['ledger::0xabc'] ?? '[]');
      assert.ok(figure === acknowledged || figure === acknowledged + 1, `round ${round}: figure ${figure}, acknowledged ${acknowledged}`);
      assert.deepEqual(ledger.map((e) => e.n), Array.from({ length: figure + 1 }, (_, i) => i), `round ${round}: one entry per figure`);
      acknowledged = figure;

      const page = `page-${round}`;
      let seq = 0;
      setTimeout(() => bridge.child.kill('SIGKILL'), 40 + Math.floor(Math.random() * 200));
      try {
        for (;;) {
          const next = acknowledged + 1;
          const answer = await bridge.invoke('store_write', {
            page,
            seq: ++seq,
            changes: [{ key: 'figure', value: String(next) }, { key: 'ledger::0xabc', append: JSON.stringify({ n: next }) }],
          });
          assert.equal(answer.ok, true, JSON.stringify(answer));
          acknowledged = next;
        }
      } catch (err) {
        if (err instanceof assert.AssertionError) throw err;
        // the connection ended with the program
      }
      await bridge.stop();
    }
    assert.ok(acknowledged > ROUNDS, `writes were made (${acknowledged})`);
  } finally {
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
