// The bridge killed (SIGKILL) at random moments while it saves the keystore
// and the allocation record: after every kill the keystore loads under the old
// or the new PIN, the record parses, and no temporary file is left to pile up.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startBridge, underWine } from './bridge_process.mjs';

const ROUNDS = Number(process.env.VELTRANE_CRASH_ROUNDS ?? 150);

// Not under wine: its server spins on after a program of it is killed by a
// signal. The Windows replace is covered by the host's own file tests there.
const skip = underWine && 'wine does not recover from its programs being killed by a signal';

test(`${ROUNDS} kills during saves leave nothing corrupt behind`, { timeout: 600000, skip }, async () => {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-crash-'));
  const dataFolder = path.join(dataHome, 'veltrane', 'node', 'data');
  const env = { XDG_DATA_HOME: dataHome };
  try {
    let bridge = await startBridge(['--no-external'], env);
    assert.equal((await bridge.invoke('wallet_create')).ok, true);
    assert.deepEqual(await bridge.invoke('wallet_save', { pin: '100000' }), { ok: true, value: null });
    assert.equal((await bridge.invoke('storage_allocate', { capacityGb: 1 })).ok, true);
    const address = (await bridge.invoke('wallet_load', { pin: '100000' })).value;
    await bridge.stop();

    let pins = ['100000'];
    let killedMidSave = 0;
    for (let round = 1; round <= ROUNDS; round++) {
      bridge = await startBridge(['--no-external'], env);
      // Temporaries of the last kill are gone once the program has started.
      const leftovers = fs.readdirSync(dataFolder).filter((n) => /^\.(wallet|allocation)\.json\./.test(n));
      assert.deepEqual(leftovers, [], `round ${round}`);
      let loaded = null;
      for (const pin of pins) {
        const answer = await bridge.invoke('wallet_load', { pin });
        if (answer.ok) { loaded = pin; assert.equal(answer.value, address); break; }
        assert.equal(answer.error, 'DECRYPT_FAIL', `round ${round}: the keystore is damaged`);
      }
      assert.ok(loaded, `round ${round}: no PIN opens the keystore`);
      const status = await bridge.invoke('storage_status');
      assert.equal(status.ok, true, `round ${round}: ${status.error}`);

      // Both saves in flight, then a kill at a random moment.
      const next = String(100000 + round);
      pins = [loaded, next];
      const saves = [
        bridge.invoke('wallet_save', { pin: next }).catch(() => null),
        bridge.invoke('storage_allocate', { capacityGb: round + 1 }).catch(() => null),
      ];
      await new Promise((r) => setTimeout(r, Math.random() * 40));
      bridge.child.kill('SIGKILL');
      const [saved] = await Promise.all(saves);
      if (!saved) killedMidSave++;
      await bridge.stop();
    }
    assert.ok(killedMidSave > 0, 'no kill landed during a save');
  } finally {
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
