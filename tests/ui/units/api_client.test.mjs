// The API client's pure rules: the API base's written form, version order,
// and the signed transfer text — checked against the test network's own
// rebuilding of it and with Node's Ed25519.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { normalizeApiBase, serializeLedgerPayload } from '../../../ui/ledger-text.js';
import { compareVersions } from '../../../ui/versions.js';
import { checkSignedTransfer, signedTransferText } from '../../peers/network/transfer_text.mjs';
import { makeWallet } from '../../peers/network/network_process.mjs';

test('the API base loses surrounding blanks and every trailing slash', () => {
  const cases = [
    ['https://api.example', 'https://api.example'],
    ['  https://api.example/  ', 'https://api.example'],
    ['https://api.example///', 'https://api.example'],
    ['https://api.example/v1/', 'https://api.example/v1'],
    ['/', ''],
    ['', ''],
    [undefined, ''],
  ];
  for (const [given, wanted] of cases) assert.equal(normalizeApiBase(given), wanted, String(given));
});

test('versions compare part by part from their leading digits', () => {
  const cases = [
    ['V0.1.10', '0.1.9', 1],
    ['0.1.9', 'v0.1.10', -1],
    ['1.0', '1.0.0', 0],
    ['0.1.3', '0.1.3', 0],
    [' 0.2.0 ', '0.1.99', 1],
    ['0.2.0-beta.1', '0.2.0', 1], // "0-beta" reads 0, and the fourth part 1 counts
    ['1.x.3', '1.0.3', 0],
    ['', '0', 0],
    ['2', '10', -1],
  ];
  for (const [a, b, wanted] of cases) assert.equal(compareVersions(a, b), wanted, `${a} vs ${b}`);
});

test('the signed transfer text is what the network rebuilds, and its signature verifies there', () => {
  const wallet = makeWallet();
  const payloads = [
    { from: ` ${wallet.address.toUpperCase().replace('0X', '0x')} `, to: ' 0xAbCdEf0123456789 ', amount: 0.1 + 0.2, nonce: 1, timestamp: 1765800000123, memo: 'desktop_send', network: 'testnet' },
    { from: wallet.address, to: '0xrecipient', amount: 2.5e-7, nonce: 42, timestamp: 1, memo: undefined, network: '' },
    { from: wallet.address, to: '0xrecipient', amount: 1e21, nonce: 7, timestamp: 2, memo: 'ünïcödé ✓', network: 'mainnet' },
  ];
  for (const payload of payloads) {
    const text = serializeLedgerPayload(payload);
    assert.equal(text, signedTransferText(payload));
    const parsed = JSON.parse(text);
    assert.deepEqual(Object.keys(parsed), ['from', 'to', 'amount', 'nonce', 'timestamp', 'memo', 'network']);
    assert.equal(parsed.from, payload.from.trim().toLowerCase());
    assert.equal(parsed.amount, payload.amount);
    assert.deepEqual(checkSignedTransfer(payload, wallet.sign(text), wallet.publicKey), { text });
    assert.equal(checkSignedTransfer({ ...payload, nonce: payload.nonce + 1 }, wallet.sign(text), wallet.publicKey).error, 'INVALID_SIGNATURE');
  }
  assert.equal(
    serializeLedgerPayload({ from: ' 0xAbC ', to: '0xDEF', amount: 1.5, nonce: 3, timestamp: 10, memo: 'm', network: 'testnet' }),
    '{"from":"0xabc","to":"0xdef","amount":1.5,"nonce":3,"timestamp":10,"memo":"m","network":"testnet"}',
  );
});
