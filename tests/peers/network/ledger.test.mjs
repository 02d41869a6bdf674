// The ledger over HTTP: faucet quotas, and transfers checked by their
// signature, sender key, nonce and funds.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { makeWallet, someAddress, startNetwork } from './network_process.mjs';

const account = async (network, address, net = 'testnet') =>
  (await network.get('/api/ledger', { action: 'account', address, network: net })).body.account;

const faucet = (network, address, nodeId, deviceId, net = 'testnet') =>
  network.post('/api/ledger', { action: 'faucet', address, nodeId, deviceId, amount: 25, network: net });

describe('faucet', () => {
  let network;
  before(async () => { network = await startNetwork(); });
  after(() => network.stop());

  test('three credits of 25 VELT per wallet, node and device, then FAUCET_LIMIT_REACHED', async () => {
    const wallet = someAddress();
    const answers = [];
    for (let i = 0; i < 4; i++) answers.push(await faucet(network, wallet, 'node_a', 'device-a'));
    assert.deepEqual(answers.map((a) => a.status), [200, 200, 200, 429]);
    assert.deepEqual(answers.slice(0, 3).map((a) => [a.body.account.balance, a.body.faucet.remaining]), [[25, 2], [50, 1], [75, 0]]);
    assert.equal(answers[3].body.error, 'FAUCET_LIMIT_REACHED');
    assert.deepEqual(await account(network, wallet), { address: wallet, balance: 75, nonce: 0 }, 'the refused request credited nothing');
    const status = await network.get('/api/ledger', { action: 'faucet_status', address: wallet, nodeId: 'node_a', deviceId: 'device-a' });
    assert.deepEqual(status.body.faucet, { maxRequests: 3, remaining: 0 });
  });

  test('each identity has its own quota, on each network', async () => {
    const used = someAddress();
    for (let i = 0; i < 3; i++) assert.equal((await faucet(network, used, 'node_b', 'device-b')).status, 200);
    const cases = [
      { what: 'a fresh wallet on the same device', args: [someAddress(), 'node_c', 'device-b'], status: 429 },
      { what: 'a fresh wallet on the same node', args: [someAddress(), 'node_b', 'device-c'], status: 429 },
      { what: 'the same wallet elsewhere', args: [used, 'node_d', 'device-d'], status: 429 },
      { what: 'the same wallet, node and device on mainnet', args: [used, 'node_b', 'device-b', 'mainnet'], status: 200 },
      { what: 'a wallet without node or device identity', args: [someAddress(), '', ''], status: 200 },
    ];
    for (const c of cases) assert.equal((await faucet(network, ...c.args)).status, c.status, c.what);
  });
});

describe('transfers', () => {
  let network;
  const sender = makeWallet();
  const other = makeWallet();
  const recipient = someAddress();
  before(async () => {
    network = await startNetwork();
    for (let i = 0; i < 2; i++) await faucet(network, sender.address, `node_${i}`, `device-${i}`);
  });
  after(() => network.stop());

  // What the page signs: written out here by hand, so that any difference in
  // member order, address form or number form fails the signature.
  const signedText = (from, to, amount, nonce, memo = 'desktop_send', net = 'testnet') =>
    `{"from":"${from}","to":"${to}","amount":${amount},"nonce":${nonce},"timestamp":1767225600000,"memo":"${memo}","network":"${net}"}`;

  const submit = (fields, text, wallet = sender, publicKey = wallet.publicKey) =>
    network.post('/api/ledger', {
      action: 'submit', timestamp: 1767225600000, memo: 'desktop_send', network: 'testnet', ...fields,
      signature: wallet.sign(text), publicKey,
    });

  test('a signed transfer moves the amount, advances the nonce and is answered with its id', async () => {
    // Addresses as entered: blanks and capitals; the signed text has them trimmed and lower-cased.
    const entered = { from: `  ${sender.address.toUpperCase().replace('0X', '0x')} `, to: ` ${recipient.toUpperCase()}` };
    const res = await submit({ ...entered, amount: 0.1, nonce: 1 }, signedText(sender.address, recipient, '0.1', 1));
    assert.equal(res.status, 200, res.text);
    assert.deepEqual(res.body.account, { address: sender.address, balance: 49.9, nonce: 1 });
    assert.match(res.body.tx.txId, /^0x[0-9a-f]{64}$/);
    assert.deepEqual(await account(network, recipient), { address: recipient, balance: 0.1, nonce: 0 });

    const replay = await submit({ ...entered, amount: 0.1, nonce: 1 }, signedText(sender.address, recipient, '0.1', 1));
    assert.equal(replay.body.error, 'NONCE_MISMATCH', 'the same signed transfer is not accepted twice');
  });

  test('numbers are signed in their shortest form, and the memo as UTF-8', async () => {
    const cases = [
      { amount: 0.1 + 0.2, text: '0.30000000000000004' },
      { amount: 2.5e-7, text: '2.5e-7' },
      { amount: 3, text: '3' },
    ];
    let nonce = (await account(network, sender.address)).nonce;
    for (const c of cases) {
      nonce += 1;
      const res = await submit({ from: sender.address, to: recipient, amount: c.amount, nonce }, signedText(sender.address, recipient, c.text, nonce));
      assert.equal(res.status, 200, `${c.text}: ${res.text}`);
    }
    nonce += 1;
    const memo = 'café ✓ "quoted"';
    const text = signedText(sender.address, recipient, '1', nonce, 'café ✓ \\"quoted\\"');
    const res = await submit({ from: sender.address, to: recipient, amount: 1, nonce, memo }, text);
    assert.equal(res.status, 200, res.text);
    const after = await account(network, sender.address);
    assert.equal(after.nonce, nonce);
    assert.ok(Math.abs(after.balance - (49.9 - 0.30000000000000004 - 2.5e-7 - 3 - 1)) < 1e-9, String(after.balance));
  });

  test('refusals change nothing', async () => {
    const before = await account(network, sender.address);
    const next = before.nonce + 1;
    const text = signedText(sender.address, recipient, '1', next);
    const cases = [
      { what: 'stale nonce', fields: { amount: 1, nonce: before.nonce }, text: signedText(sender.address, recipient, '1', before.nonce), status: 409, error: 'NONCE_MISMATCH' },
      { what: 'nonce ahead', fields: { amount: 1, nonce: next + 1 }, text: signedText(sender.address, recipient, '1', next + 1), status: 409, error: 'NONCE_MISMATCH' },
      { what: 'overspend', fields: { amount: 1000, nonce: next }, text: signedText(sender.address, recipient, '1000', next), status: 422, error: 'INSUFFICIENT_FUNDS' },
      { what: 'amount changed after signing', fields: { amount: 2, nonce: next }, text, status: 401, error: 'INVALID_SIGNATURE' },
      { what: 'signed for the other network', fields: { amount: 1, nonce: next }, text: signedText(sender.address, recipient, '1', next, 'desktop_send', 'mainnet'), status: 401, error: 'INVALID_SIGNATURE' },
      { what: 'members in another order', fields: { amount: 1, nonce: next }, text: text.replace('{"from":', '{"amount":1,"from":').replace(',"amount":1', ''), status: 401, error: 'INVALID_SIGNATURE' },
      { what: "another key's signature under the sender's key", fields: { amount: 1, nonce: next }, text, signer: other, publicKey: sender.publicKey, status: 401, error: 'INVALID_SIGNATURE' },
      { what: "another wallet's key", fields: { amount: 1, nonce: next }, text, signer: other, status: 403, error: 'PUBLIC_KEY_MISMATCH' },
      { what: 'a key that is not 32 bytes', fields: { amount: 1, nonce: next }, text, publicKey: 'AAAA', status: 400, error: 'INVALID_PUBLIC_KEY' },
      { what: 'a recipient that is no address', fields: { amount: 1, nonce: next, to: 'abcdefgh' }, text, status: 400, error: 'INVALID_ADDRESS' },
      { what: 'a zero amount', fields: { amount: 0, nonce: next }, text: signedText(sender.address, recipient, '0', next), status: 400, error: 'INVALID_AMOUNT' },
    ];
    for (const c of cases) {
      const res = await submit({ from: sender.address, to: recipient, ...c.fields }, c.text, c.signer, c.publicKey ?? c.signer?.publicKey);
      assert.equal(res.status, c.status, `${c.what}: ${res.text}`);
      assert.equal(res.body.error, c.error, c.what);
    }
    assert.deepEqual(await account(network, sender.address), before);
  });

  test('each network keeps its own accounts; a body without a network is a testnet transfer', async () => {
    const wallet = makeWallet();
    await faucet(network, wallet.address, 'node_m', 'device-m', 'mainnet');
    await faucet(network, wallet.address, 'node_t', 'device-t', 'testnet');
    const onMainnet = await submit(
      { from: wallet.address, to: recipient, amount: 5, nonce: 1, network: 'mainnet' },
      signedText(wallet.address, recipient, '5', 1, 'desktop_send', 'mainnet'), wallet);
    assert.equal(onMainnet.status, 200, onMainnet.text);
    const unnamed = await submit(
      { from: wallet.address, to: recipient, amount: 1, nonce: 1, network: undefined },
      signedText(wallet.address, recipient, '1', 1), wallet);
    assert.equal(unnamed.status, 200, unnamed.text);
    assert.deepEqual(await account(network, wallet.address, 'mainnet'), { address: wallet.address, balance: 20, nonce: 1 });
    assert.deepEqual(await account(network, wallet.address, 'testnet'), { address: wallet.address, balance: 24, nonce: 1 });
  });

  test('of two transfers sent at once with the same nonce, one is accepted', async () => {
    const { nonce, balance } = await account(network, sender.address);
    const sends = [0.5, 0.25].map((amount) =>
      submit({ from: sender.address, to: recipient, amount, nonce: nonce + 1 }, signedText(sender.address, recipient, String(amount), nonce + 1)));
    const answers = await Promise.all(sends);
    assert.deepEqual(answers.map((a) => a.status).sort(), [200, 409]);
    const accepted = answers.find((a) => a.status === 200);
    assert.equal((await account(network, sender.address)).balance, accepted.body.account.balance);
    assert.ok([balance - 0.5, balance - 0.25].some((b) => Math.abs(b - accepted.body.account.balance) < 1e-9));
  });
});

describe('repeated requests', () => {
  let network;
  const sender = makeWallet();
  const recipient = someAddress();
  before(async () => {
    network = await startNetwork();
    await faucet(network, sender.address, 'node_s', 'device-s');
  });
  after(() => network.stop());

  const faucetWithId = (address, requestId, device = 'device-r') =>
    network.post('/api/ledger', { action: 'faucet', address, nodeId: '', deviceId: device, amount: 25, requestId });
  const transfer = (amount, nonce, requestId) => {
    const text = `{"from":"${sender.address}","to":"${recipient}","amount":${amount},"nonce":${nonce},"timestamp":1,"memo":"desktop_send","network":"testnet"}`;
    return network.post('/api/ledger', {
      action: 'submit', from: sender.address, to: recipient, amount, nonce, timestamp: 1, memo: 'desktop_send', network: 'testnet',
      signature: sender.sign(text), publicKey: sender.publicKey, requestId,
    });
  };

  test('a faucet request sent again with its id credits once and is answered as the first time, even past the quota', async () => {
    const wallet = someAddress();
    const first = await faucetWithId(wallet, 'req-1');
    assert.equal(first.status, 200, first.text);
    for (let i = 0; i < 2; i++) assert.equal((await faucetWithId(wallet, `req-more-${i}`)).status, 200);
    const again = await faucetWithId(wallet, 'req-1');
    assert.deepEqual([again.status, again.body], [200, first.body], 'the first answer, not FAUCET_LIMIT_REACHED');
    assert.equal((await account(network, wallet)).balance, 75);
    const taken = await faucetWithId(someAddress(), 'req-1', 'device-other');
    assert.deepEqual([taken.status, taken.body.error], [409, 'REQUEST_ID_REUSED'], "another wallet's request cannot use the id");
  });

  test('a transfer sent again with its id is done once and answered with the same transaction; the id fits no other transfer', async () => {
    const first = await transfer(2, 1, 'tx-req-1');
    assert.equal(first.status, 200, first.text);
    const again = await transfer(2, 1, 'tx-req-1');
    assert.deepEqual([again.status, again.body], [200, first.body], 'answered as the first time, not NONCE_MISMATCH');
    const withoutId = await transfer(2, 1);
    assert.equal(withoutId.body.error, 'NONCE_MISMATCH', 'without its id a repeat is refused by its nonce');
    const other = await transfer(3, 2, 'tx-req-1');
    assert.deepEqual([other.status, other.body.error], [409, 'REQUEST_ID_REUSED']);
    assert.deepEqual(await account(network, sender.address), { address: sender.address, balance: 23, nonce: 1 });
  });
});
