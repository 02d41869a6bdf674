// The API client's pure rules: the API base's written form, version order,
// the signed transfer text — checked against the test network's own
// rebuilding of it and with Node's Ed25519 — and how answers are read.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { amountField, countField, MAX_ANSWER_BYTES, MAX_VELT, parseAnswer, readBodyText } from '../../../ui/webapi/api-answer.js';
import { normalizeApiBase, serializeLedgerPayload } from '../../../ui/webapi/ledger-text.js';
import { compareVersions } from '../../../ui/webapi/versions.js';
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

// The code an answer reading throws, or the value it answers.
const outcome = (read) => {
  try {
    return { value: read() };
  } catch (err) {
    return { code: err.code };
  }
};

test('amounts and counts are read by type and range: anything else is a malformed answer', () => {
  const bad = { code: 'MALFORMED_ANSWER' };
  const amounts = [
    [{ balance: 25 }, 0, { value: 25 }],
    [{ balance: 0 }, undefined, { value: 0 }],
    [{ balance: MAX_VELT }, 0, { value: MAX_VELT }],
    [{}, 7, { value: 7 }],
    [{ balance: null }, 7, { value: 7 }],
    [{}, undefined, bad], // required and missing
    [{ balance: 1e303 }, 0, bad],
    [{ balance: MAX_VELT * 1.000001 }, 0, bad],
    [{ balance: -0.5 }, 0, bad],
    [{ balance: '25' }, 0, bad],
    [{ balance: true }, 0, bad],
    [{ balance: NaN }, 0, bad],
    [{ balance: Infinity }, 0, bad],
    [{ balance: { value: 1 } }, 0, bad],
  ];
  for (const [holder, fallback, wanted] of amounts) assert.deepEqual(outcome(() => amountField(holder, 'balance', fallback)), wanted, JSON.stringify(holder));
  const counts = [
    [{ nonce: 3 }, { value: 3 }],
    [{}, { value: 0 }],
    [{ nonce: 1.5 }, bad],
    [{ nonce: -1 }, bad],
    [{ nonce: '4' }, bad],
    [{ nonce: 2 ** 53 }, bad],
  ];
  for (const [holder, wanted] of counts) assert.deepEqual(outcome(() => countField(holder, 'nonce', 0)), wanted, JSON.stringify(holder));
});

test('an answer body is JSON, within its size bound, or a failure when the status says success', async () => {
  const bad = { code: 'MALFORMED_ANSWER' };
  const cases = [
    ['{"account":{"balance":25}}', true, { value: { account: { balance: 25 } } }],
    ['', true, { value: undefined }],
    ['null', true, { value: undefined }],
    ['{"account":{"bal', true, bad],
    [' \n\t ', true, bad],
    ['<html>surprise</html>', true, bad],
    ['{"error":"DB_DOWN"}', false, { value: { error: 'DB_DOWN' } }],
    ['<b>down</b>', false, { value: undefined }],
    ['{"error":', false, { value: undefined }],
    [' '.repeat(MAX_ANSWER_BYTES + 1), true, bad],
    [' '.repeat(MAX_ANSWER_BYTES + 1), false, { value: undefined }],
    [`{"a":"${'x'.repeat(MAX_ANSWER_BYTES - 8)}"}`, true, { value: { a: 'x'.repeat(MAX_ANSWER_BYTES - 8) } }],
  ];
  for (const [text, ok, wanted] of cases) {
    const read = await readBodyText(new Response(text));
    assert.deepEqual(outcome(() => parseAnswer(read, ok)), wanted, `${text.slice(0, 40)} (${ok ? 'success' : 'failure'})`);
  }
});

test('an endless body is cut off after the bound and its stream cancelled', async () => {
  const chunk = new Uint8Array(64 * 1024).fill(32);
  let pulled = 0;
  let cancelled = false;
  const endless = new ReadableStream({
    pull(controller) {
      pulled += chunk.byteLength;
      controller.enqueue(chunk);
    },
    cancel() {
      cancelled = true;
    },
  }, { highWaterMark: 0 });
  assert.deepEqual(await readBodyText(new Response(endless)), { tooLarge: true });
  assert.equal(cancelled, true);
  assert.ok(pulled <= MAX_ANSWER_BYTES + 2 * chunk.byteLength, `${pulled} bytes read`);
});
