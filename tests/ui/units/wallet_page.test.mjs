// The standalone wallet page's previews and descriptions, and the two chain
// descriptors kept with the pages, against the rates and assets the
// dashboard uses.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { ASSETS, CHAIN_ID, VELTRANE_RATES } from '../../../ui/wallet/wallet-assets.js';
import { connectPayload, purchaseAndConversion, tradeDeskPreview, walletManifest } from '../../../ui/wallet/wallet-page-previews.js';

const close = (actual, wanted, what) => assert.ok(Math.abs(actual - wanted) < 1e-9, `${what}: ${actual} is not ${wanted}`);
const descriptor = (name) => JSON.parse(fs.readFileSync(new URL(`../../../ui/${name}`, import.meta.url), 'utf8'));

test('buy and convert: dollars at 0.5, conversions through VELT as typed (a negative amount too), VELT to VELT pays no gas', () => {
  const cases = [
    // given, VELT bought, VELT value, converted, gas rule
    [{}, 0, 0, 0, 'VELT used as gas'],
    [{ usd: 10 }, 20, 0, 0, 'VELT used as gas'],
    [{ usd: -10 }, 0, 0, 0, 'VELT used as gas'],
    [{ from: 'VST', to: 'VNC', amount: 1 }, 0, 20, 0.2, 'VELT used as gas'],
    [{ from: 'VST', to: 'VCC', amount: 2 }, 0, 40, 40 / 0.7, 'VELT used as gas'],
    [{ from: 'VNC', to: 'VELT', amount: 0.5 }, 0, 50, 50, 'VELT used as gas'],
    [{ from: 'VELT', to: 'VELT', amount: 3 }, 0, 3, 3, 'No VELT gas on VELT to VELT'],
    [{ from: 'VST', to: 'VCC', amount: -1 }, 0, -20, -20 / 0.7, 'VELT used as gas'],
    // A choice the page does not offer is worth nothing, never a division by zero.
    [{ from: 'VST', to: 'USD', amount: 1 }, 0, 20, 0, 'VELT used as gas'],
    [{ from: 'BTC', to: 'VST', amount: 1 }, 0, 0, 0, 'VELT used as gas'],
  ];
  for (const [given, buy, veltValue, converted, gasRule] of cases) {
    const quote = purchaseAndConversion(given);
    const what = JSON.stringify(given);
    assert.deepEqual(Object.keys(quote), ['buyVeltFromUsd', 'swap', 'gasRule'], what);
    assert.deepEqual(Object.keys(quote.swap), ['from', 'amount', 'veltValue', 'to', 'converted'], what);
    close(quote.buyVeltFromUsd, buy, `${what} buys`);
    close(quote.swap.veltValue, veltValue, `${what} VELT value`);
    close(quote.swap.converted, converted, `${what} converted`);
    assert.equal(quote.gasRule, gasRule, what);
  }
  assert.deepEqual(purchaseAndConversion().swap, { from: 'VELT', amount: 0, veltValue: 0, to: 'VST', converted: 0 });
});

test('trade desk: a reward from 25 and from 100, fiat settlement only for VELT/USD', () => {
  const cases = [
    ['VELT/USD', 0, 0, 'Fiat settlement request'],
    ['VELT/USD', 24.99, 0, 'Fiat settlement request'],
    ['VELT/VST', 25, 0.05, 'Cross-asset routing'],
    ['VELT/OTHER_CHAIN', 99.99, 0.05, 'Cross-asset routing'],
    ['VELT/USDT_TEST', 100, 0.25, 'Cross-asset routing'],
    ['VELT/VNC', -100, 0, 'Cross-asset routing'],
  ];
  for (const [pair, amount, reward, settlement] of cases) {
    assert.deepEqual(tradeDeskPreview({ pair, amount }),
      { pair, amount, route: 'Veltrane trade desk preview', settlement, rewardPreviewVelt: reward });
    assert.deepEqual(Object.keys(tradeDeskPreview({ pair, amount })), ['pair', 'amount', 'route', 'settlement', 'rewardPreviewVelt']);
  }
});

test('the manifest and the connect payload name the chain, the endpoint and the four assets, members in order', () => {
  const rpcUrl = 'http://127.0.0.1:8545';
  assert.equal(JSON.stringify(walletManifest({ rpcUrl })),
    '{"name":"Veltrane Wallet","chainId":33601,"rpcUrl":"http://127.0.0.1:8545","sameNodeAddress":true,"supportedAssets":["VELT","VST","VCC","VNC"]}');
  assert.equal(JSON.stringify(connectPayload({ address: '0xab', rpcUrl })),
    '{"wallet":"Veltrane Wallet","address":"0xab","rpcUrl":"http://127.0.0.1:8545","chainId":33601,"assets":["VELT","VST","VCC","VNC"]}');
});

test('the descriptors kept with the pages carry the same chain, rates and assets as the pages', () => {
  const wallet = descriptor('veltrane-walletconnect.json');
  assert.equal(JSON.stringify(wallet.pricing), JSON.stringify(VELTRANE_RATES));
  assert.deepEqual(wallet.supportedAssets, ASSETS);
  assert.equal(wallet.chainId, CHAIN_ID);

  const chain = descriptor('veltrane-chain.json');
  assert.equal(chain.chain.chainId, CHAIN_ID);
  assert.equal(chain.chain.rpcUrl, wallet.rpcUrl);
  assert.deepEqual(chain.tokens.map((t) => t.symbol), ASSETS);
  // Addresses are 20 bytes of hex; supplies are whole tokens as decimal text.
  for (const address of [chain.chain.writerContract.address, chain.treasury.address, ...chain.tokens.map((t) => t.contractAddress)])
    assert.match(address, /^0x[0-9a-fA-F]{40}$/);
  assert.deepEqual(chain.tokens.map((t) => BigInt(t.initialSupply)), [10n ** 11n, 10n ** 10n, 10n ** 10n, 10n ** 10n]);
  assert.deepEqual(chain.writerActions.map((a) => a.id), ['mint', 'execute']);
});
