// The wallet through the real bridge binary, checked against Node's own
// crypto as a second implementation.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startBridge } from './bridge_process.mjs';

const PKCS8_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');
const SPKI_PREFIX = Buffer.from('302a300506032b6570032100', 'hex');

// The wallet of a phrase, derived here without the host: BIP-39 seed, first 32 bytes, Ed25519.
function deriveWallet(phrase) {
  const seed = crypto.pbkdf2Sync(phrase.normalize('NFKD'), 'mnemonic', 2048, 64, 'sha512');
  const key = crypto.createPrivateKey({ key: Buffer.concat([PKCS8_PREFIX, seed.subarray(0, 32)]), format: 'der', type: 'pkcs8' });
  const pub = crypto.createPublicKey(key).export({ format: 'der', type: 'spki' }).subarray(12);
  return { publicKey: pub.toString('base64'), address: '0x' + crypto.createHash('sha256').update(pub).digest('hex').slice(0, 40) };
}

function verify(publicKeyB64, message, signatureB64) {
  const key = crypto.createPublicKey({ key: Buffer.concat([SPKI_PREFIX, Buffer.from(publicKeyB64, 'base64')]), format: 'der', type: 'spki' });
  return crypto.verify(null, Buffer.from(message, 'utf8'), key, Buffer.from(signatureB64, 'base64'));
}

describe('wallet through the bridge', () => {
  let dataHome;
  before(() => { dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-e2e-wallet-')); });
  after(() => { fs.rmSync(dataHome, { recursive: true, force: true }); });
  const env = () => ({ XDG_DATA_HOME: dataHome });

  test('create, save, restart, load with the PIN: the same address and public key', async () => {
    let created, publicKey;
    const first = await startBridge([], env());
    try {
      assert.deepEqual(await first.invoke('wallet_exists'), { ok: true, value: false });
      created = await first.invoke('wallet_create');
      assert.equal(created.ok, true);
      const [phrase, address] = created.value;
      assert.equal(phrase.split(' ').length, 12);
      assert.deepEqual(deriveWallet(phrase).address, address);
      publicKey = (await first.invoke('wallet_public_key')).value;
      assert.equal(publicKey, deriveWallet(phrase).publicKey);
      assert.deepEqual(await first.invoke('wallet_save', { pin: '314159' }), { ok: true, value: null });
    } finally {
      await first.stop();
    }
    const stored = fs.readFileSync(path.join(dataHome, 'veltrane/node/data/wallet.json'), 'utf8');
    assert.doesNotMatch(stored, /\s/);
    assert.deepEqual(Object.keys(JSON.parse(stored)), ['salt', 'nonce', 'ciphertext']);

    const second = await startBridge([], env());
    try {
      assert.deepEqual(await second.invoke('wallet_exists'), { ok: true, value: true });
      assert.deepEqual(await second.invoke('wallet_public_key'), { ok: false, error: 'WALLET_NOT_INITIALIZED' });
      assert.deepEqual(await second.invoke('wallet_load', { pin: '000000' }), { ok: false, error: 'DECRYPT_FAIL' });
      assert.deepEqual(await second.invoke('wallet_load', { pin: '314159' }), { ok: true, value: created.value[1] });
      assert.deepEqual(await second.invoke('wallet_public_key'), { ok: true, value: publicKey });
    } finally {
      await second.stop();
    }
  });

  test('guessing PINs is slowed: after five wrong ones every try waits, across a restart, and the page is told how long', async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-e2e-pins-'));
    try {
      let bridge = await startBridge([], { XDG_DATA_HOME: home });
      const phrase = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
      assert.equal((await bridge.invoke('wallet_recover', { mnemonicPhrase: phrase, pin: '123456' })).ok, true);
      for (let i = 0; i < 5; i++) assert.deepEqual(await bridge.invoke('wallet_load', { pin: String(200000 + i) }), { ok: false, error: 'DECRYPT_FAIL' });
      const wait = /^PIN_WAIT_(\d+)$/;
      const right = await bridge.invoke('wallet_load', { pin: '123456' });
      assert.match(right.error, wait);
      assert.ok(Number(wait.exec(right.error)[1]) <= 30);
      await bridge.stop();
      bridge = await startBridge([], { XDG_DATA_HOME: home });
      try {
        assert.match((await bridge.invoke('wallet_load', { pin: '123456' })).error, wait);
      } finally {
        await bridge.stop();
      }
    } finally {
      fs.rmSync(home, { recursive: true, force: true });
    }
  });

  test('recovering the standard phrase gives the independently derived wallet; signatures verify', async () => {
    const phrase = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
    const expected = deriveWallet(phrase);
    const bridge = await startBridge([], env());
    try {
      assert.deepEqual(await bridge.invoke('wallet_recover', { mnemonicPhrase: phrase, pin: '123456' }), { ok: true, value: expected.address });
      assert.equal((await bridge.invoke('wallet_public_key')).value, expected.publicKey);
      const messages = ['', 'hello', '{"from":"0xabc","to":"0xdef","amount":1.5,"nonce":3}', 'Grüße ✓ 日本語 🚀'];
      for (const message of messages) {
        const signed = await bridge.invoke('sign_transaction', { message });
        assert.equal(signed.ok, true, message);
        assert.equal(signed.value.length, 88);
        assert.ok(verify(expected.publicKey, message, signed.value), `signature over ${JSON.stringify(message)}`);
        assert.equal((await bridge.invoke('sign_transaction', { message })).value, signed.value);
      }
      assert.deepEqual(await bridge.invoke('wallet_recover', { mnemonicPhrase: phrase.replace('about', 'abandon'), pin: '1' }),
        { ok: false, error: 'INVALID_MNEMONIC' });
      assert.deepEqual(await bridge.invoke('wallet_recover', {}), {
        ok: false,
        error: 'invalid args `mnemonicPhrase` for command `wallet_recover`: command wallet_recover missing required key mnemonicPhrase',
      });
    } finally {
      await bridge.stop();
    }
  });
});
