// The wallet hub's local previews: conversions at the fixed rates, the
// purchase and conversion quote, the trade desk and the WalletConnect payload.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  VELTRANE_RATES, amountOf, fromVeltValue, previewText, toVeltValue, tradePreview, walletConnectPayload, walletQuote,
} from '../../../ui/wallet/wallet-assets.js';

const close = (actual, wanted, what) => assert.ok(Math.abs(actual - wanted) < 1e-9, `${what}: ${actual} is not ${wanted}`);

test('conversions at the fixed rates; anything but a positive finite amount, or an unknown asset, is worth 0', () => {
  const cases = [
    ['VELT', 3, 3, 3],
    ['VST', 2, 40, 0.1],
    ['VCC', 10, 7, 10 / 0.7],
    ['VNC', 0.5, 50, 0.005],
    ['USD', 5, 0, 0],
    ['VST', 0, 0, 0],
    ['VST', -2, 0, 0],
    ['VST', NaN, 0, 0],
    ['VST', Infinity, 0, 0],
    ['VST', '2', 0, 0],
  ];
  for (const [symbol, amount, inVelt, fromVelt] of cases) {
    close(toVeltValue(symbol, amount), inVelt, `${amount} ${symbol} in VELT`);
    close(fromVeltValue(symbol, amount), fromVelt, `${amount} VELT in ${symbol}`);
  }
  assert.deepEqual(VELTRANE_RATES, { VELT_USD: 0.5, VST_VELT: 20, VCC_VELT: 0.7, VNC_VELT: 100 });
  assert.ok(Object.isFrozen(VELTRANE_RATES));
});

test('the quote: dollars buy VELT at 0.5, conversions go through VELT, VELT to VELT pays no gas', () => {
  const cases = [
    [{ usd: 10 }, 20, 0, 0, 'VELT used as gas'],
    [{ usd: 0 }, 0, 0, 0, 'VELT used as gas'],
    [{ usd: -4 }, 0, 0, 0, 'VELT used as gas'],
    [{ from: 'VST', to: 'VCC', amount: 2 }, 0, 40, 40 / 0.7, 'VELT used as gas'],
    [{ from: 'VST', to: 'VCC', amount: -2 }, 0, 0, 0, 'VELT used as gas'],
    [{ from: 'VELT', to: 'VELT', amount: 5 }, 0, 5, 5, 'No VELT gas on VELT to VELT'],
    [{ from: 'VNC', to: 'VELT', amount: 0.25 }, 0, 25, 25, 'VELT used as gas'],
  ];
  for (const [given, buy, veltValue, converted, gasRule] of cases) {
    const quote = walletQuote(given);
    assert.deepEqual(Object.keys(quote), ['buyVeltFromUsd', 'rates', 'conversion', 'gasRule']);
    assert.deepEqual(Object.keys(quote.conversion), ['fromAsset', 'amount', 'veltValue', 'toAsset', 'converted']);
    close(quote.buyVeltFromUsd, buy, `${JSON.stringify(given)} buys`);
    close(quote.conversion.veltValue, veltValue, `${JSON.stringify(given)} VELT value`);
    close(quote.conversion.converted, converted, `${JSON.stringify(given)} converted`);
    assert.equal(quote.gasRule, gasRule);
  }
  assert.equal(walletQuote({ from: 'VST', to: 'VCC', amount: 2 }).conversion.converted.toFixed(6), '57.142857');
  // The fields' defaults: nothing typed, VELT into VST.
  assert.deepEqual(walletQuote().conversion, { fromAsset: 'VELT', amount: 0, veltValue: 0, toAsset: 'VST', converted: 0 });
});

test('the trade desk: route and payout by pair, a trade reward from 25 and from 100 VELT', () => {
  const cases = [
    ['VELT/USD', 24.99, 0, 'Veltrane trade desk preview', 'Fiat settlement request'],
    ['VELT/USD', 25, 0.05, 'Veltrane trade desk preview', 'Fiat settlement request'],
    ['VELT/VST', 99.99, 0.05, 'Veltrane trade desk preview', 'Asset exchange route'],
    ['VELT/USDT_TEST', 100, 0.25, 'Veltrane trade desk preview', 'Asset exchange route'],
    ['VELT/OTHER_CHAIN', 1000, 0.25, 'Cross-chain bridge route preview', 'Asset exchange route'],
    ['VELT/VNC', -50, 0, 'Veltrane trade desk preview', 'Asset exchange route'],
  ];
  for (const [pair, amount, reward, routing, payout] of cases) {
    assert.deepEqual(tradePreview({ pair, amount }), { pair, amount, routing, payout, rewardPreviewVelt: reward }, `${pair} ${amount}`);
  }
  assert.equal(previewText(tradePreview({ pair: 'VELT/OTHER_CHAIN', amount: 25 })),
    '{\n  "pair": "VELT/OTHER_CHAIN",\n  "amount": 25,\n  "routing": "Cross-chain bridge route preview",\n  "payout": "Asset exchange route",\n  "rewardPreviewVelt": 0.05\n}');
});

test('a field reads as a number: empty or not a number is 0', () => {
  for (const [text, wanted] of [['', 0], ['  ', 0], ['10', 10], ['-3.5', -3.5], ['abc', 0], [undefined, 0], ['1e2', 100]]) {
    assert.equal(amountOf(text), wanted, JSON.stringify(text));
  }
});

test('the WalletConnect payload names the wallet, the RPC address under the default API origin and the gas policy', () => {
  const payload = walletConnectPayload({ address: '0xabc', apiDefault: 'https://api.veltrane.network/v1/' });
  assert.equal(previewText(payload), JSON.stringify({
    wallet: 'Veltrane Wallet',
    mode: 'walletconnect-compatible',
    address: '0xabc',
    rpcUrl: 'https://api.veltrane.network/api/evm',
    chainId: 33601,
    supportedAssets: ['VELT', 'VST', 'VCC', 'VNC'],
    gasPolicy: 'VELT pays gas except VELT to VELT transfers',
  }, null, 2));
  assert.equal(walletConnectPayload({ address: '', apiDefault: 'http://127.0.0.1:9' }).address, 'Not connected');
});
