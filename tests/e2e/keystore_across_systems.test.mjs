// One data folder, both builds: a keystore saved by the Linux bridge opens in
// the Windows one under wine, and one saved there opens here, with the same
// address and public key. The folder's name is not ASCII, as a Windows
// account's often is. Runs in the Windows pass (scripts/test-windows).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startBridge, underWine } from './bridge_process.mjs';

const skip = !underWine && 'the Windows pass runs it (scripts/test-windows)';

// Creates and saves a wallet with one system's bridge; opens it with the other's.
async function across(dataHome, from, to, pin) {
  const env = { XDG_DATA_HOME: dataHome };
  const saver = await startBridge(['--no-external'], env, from);
  let address, publicKey;
  try {
    [, address] = (await saver.invoke('wallet_create')).value;
    publicKey = (await saver.invoke('wallet_public_key')).value;
    assert.deepEqual(await saver.invoke('wallet_save', { pin }), { ok: true, value: null });
  } finally {
    await saver.stop();
  }
  const opener = await startBridge(['--no-external'], env, to);
  try {
    assert.deepEqual(await opener.invoke('wallet_load', { pin: '000000' }), { ok: false, error: 'DECRYPT_FAIL' }, `${from} -> ${to}`);
    assert.deepEqual(await opener.invoke('wallet_load', { pin }), { ok: true, value: address }, `${from} -> ${to}`);
    assert.deepEqual(await opener.invoke('wallet_public_key'), { ok: true, value: publicKey }, `${from} -> ${to}`);
    const signed = await opener.invoke('sign_transaction', { message: 'across' });
    assert.equal(signed.ok, true, `${from} -> ${to}: ${signed.error}`);
  } finally {
    await opener.stop();
  }
}

test('a keystore saved on one system opens on the other, both ways', { skip }, async () => {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-Jürgen-Ωmega-'));
  try {
    await across(dataHome, 'linux', 'windows', '271828');
    await across(dataHome, 'windows', 'linux', '161803');
  } finally {
    fs.rmSync(dataHome, { recursive: true, force: true });
  }
});
