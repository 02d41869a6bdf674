import './local_storage.mjs';

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { NodeWallet } from '../../../ui/wallet.js';

const PHRASE = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';

test('with a page bridge every call is a host command and no secret reaches the page; without one, the web wallet', async () => {
  const sent = [];
  const answers = {
    wallet_create: [PHRASE, '0xabc'], wallet_save: null, wallet_load: '0xabc', wallet_recover: '0xdef',
    wallet_exists: true, wallet_public_key: 'pk', sign_transaction: 'sig',
  };
  const invoke = async (cmd, args) => {
    sent.push([cmd, args]);
    if (cmd === 'wallet_load' && args.pin !== '123456') throw 'Wrong PIN or corrupt keystore';
    return answers[cmd];
  };
  globalThis.window = { __VELTRANE__: { core: { invoke } } };

  assert.deepEqual(await NodeWallet.create('123456'), { mnemonic: PHRASE, address: '0xabc' });
  assert.equal(localStorage.getItem('wallet_unlocked'), null, 'created, not yet backed up');
  // The host's failure arrives typed, with its text as the code.
  await assert.rejects(NodeWallet.unlock('000000'), (e) => e.name === 'HostError' && e.code === 'Wrong PIN or corrupt keystore' && e.command === 'wallet_load');
  assert.equal(await NodeWallet.unlock('123456'), '0xabc');
  assert.equal(localStorage.getItem('wallet_unlocked'), '1');
  assert.equal(await NodeWallet.recover({ mnemonic: PHRASE }, '654321'), '0xdef');
  assert.equal(NodeWallet.getAddress(), '0xdef');
  assert.deepEqual([await NodeWallet.exists(), await NodeWallet.getPublicKey(), await NodeWallet.sign('m')], [true, 'pk', 'sig']);
  await assert.rejects(NodeWallet.exportMnemonic('654321'), (e) => e === 'NO_BACKUP');
  NodeWallet.lock();
  assert.equal(localStorage.getItem('wallet_unlocked'), null);
  assert.deepEqual(sent, [
    ['wallet_create', {}], ['wallet_save', { pin: '123456' }], ['wallet_load', { pin: '000000' }], ['wallet_load', { pin: '123456' }],
    ['wallet_recover', { mnemonicPhrase: PHRASE, pin: '654321' }], ['wallet_exists', {}], ['wallet_public_key', {}],
    ['sign_transaction', { message: 'm' }],
  ]);
  assert.equal(localStorage.length, 1, 'the page store holds the address only');

  delete globalThis.window;
  assert.equal(await NodeWallet.exists(), false, 'the bridge is looked up at each call');
  await assert.rejects(NodeWallet.sign('m'), (e) => e === 'WALLET_LOCKED');
});
