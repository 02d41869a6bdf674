import './local_storage.mjs';

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { beforeEach, test } from 'node:test';

import {
  DOMAIN, NodeWallet, WEB_WORDS, decryptPayload, deriveWebKeys, encryptPayload, normaliseSecret, webSignature,
} from '../../../ui/wallet.js';

const H = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('hex');

beforeEach(() => localStorage.clear());

test('the word list and the domain prefixes are fixed', () => {
  assert.equal(WEB_WORDS.length, 158);
  assert.equal(WEB_WORDS[0], 'amber');
  assert.equal(WEB_WORDS[157], 'zephyr');
  assert.equal(new Set(WEB_WORDS).size, 158);
  assert.deepEqual(DOMAIN, { key: 'veltrane:key:', public: 'veltrane:public:', address: 'veltrane:address:', sign: 'veltrane:sign:' });
});

test('derivations follow the hash rules, checked with Node\'s own SHA-256', async () => {
  const secret = 'amber anchor apple';
  const priv = H(DOMAIN.key + secret);
  const keys = await deriveWebKeys('  Amber   ANCHOR\tapple \n');
  assert.deepEqual(keys, { privateKey: priv, publicKey: H(DOMAIN.public + priv), address: 'vtn_' + H(DOMAIN.address + priv).slice(0, 40) });
  assert.equal(keys.address.length, 44);
  assert.equal(await webSignature(secret, 'hello'), H(DOMAIN.sign + priv + ':hello'));
  assert.equal(normaliseSecret('  A  b\n\tC '), 'a b c');
});

test('the encrypted payload is AES-GCM under SHA-256 of the PIN, readable by Node\'s crypto', async () => {
  const payload = JSON.parse(await encryptPayload('secret words', '123456'));
  assert.deepEqual(Object.keys(payload), ['iv', 'data']);
  assert.equal(payload.iv.length, 12);
  assert.equal(payload.data.length, 'secret words'.length + 16);
  const key = crypto.createHash('sha256').update('123456').digest();
  const data = Buffer.from(payload.data);
  const decipher = crypto.createDecipheriv('aes-256-gcm', key, Buffer.from(payload.iv));
  decipher.setAuthTag(data.subarray(-16));
  assert.equal(Buffer.concat([decipher.update(data.subarray(0, -16)), decipher.final()]).toString(), 'secret words');
  assert.equal(await decryptPayload(JSON.stringify(payload), '123456'), 'secret words');
  await assert.rejects(decryptPayload(JSON.stringify(payload), '654321'));
});

test('web mode: create, lock, unlock, recover phrases and private keys, export', async () => {
  const created = await NodeWallet.create('111111');
  assert.equal(created.mnemonic.split(' ').length, 12);
  assert.ok(created.mnemonic.split(' ').every((w) => WEB_WORDS.includes(w)));
  assert.match(created.address, /^vtn_[0-9a-f]{40}$/);
  assert.equal(localStorage.getItem('wallet_secret_type'), 'mnemonic');
  assert.equal(localStorage.getItem('wallet_mnemonic'), localStorage.getItem('wallet_browser_secret'));
  assert.equal(await NodeWallet.exists(), true);
  const sig = await NodeWallet.sign('m');
  NodeWallet.lock();
  assert.equal(localStorage.getItem('wallet_unlocked'), null);
  await assert.rejects(NodeWallet.sign('m'), (e) => e === 'WALLET_LOCKED');
  await assert.rejects(NodeWallet.unlock('000000'));
  assert.equal(await NodeWallet.unlock('111111'), created.address);
  assert.equal(await NodeWallet.sign('m'), sig);
  assert.equal(await NodeWallet.exportMnemonic('111111'), created.mnemonic);

  const messy = '  ' + created.mnemonic.toUpperCase().replace(/ /g, '  ') + '\n';
  assert.equal(await NodeWallet.recover(messy, '222222'), created.address);
  assert.equal(await NodeWallet.exportMnemonic('222222'), created.mnemonic);

  const eleven = created.mnemonic.split(' ').slice(0, 11).join(' ');
  const other = await NodeWallet.recover({ privateKey: eleven }, '333333');
  assert.notEqual(other, created.address);
  assert.equal(localStorage.getItem('wallet_secret_type'), 'privateKey');
  assert.equal(localStorage.getItem('wallet_mnemonic'), null);
  await assert.rejects(NodeWallet.exportMnemonic('333333'), (e) => e === 'NO_BACKUP');
  assert.deepEqual(NodeWallet.get(), { address: other });
});

test('web mode without a wallet', async () => {
  assert.equal(await NodeWallet.exists(), false);
  await assert.rejects(NodeWallet.unlock('123456'), (e) => e === 'NO_WALLET');
  assert.equal(NodeWallet.getAddress(), null);
});
