// The standalone wallet page in Chromium through the real bridge: the stored
// wallet and holdings shown as text, the previews as their fields change,
// the two copy buttons with the deployment's chain endpoint (the one the
// served descriptors carry too), and the ways in from the dashboard and back.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openTab, setStored, stateOf, text } from './node_pages.mjs';
import { displayed, intoDashboard, pageName, screenshotDir } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

// A chain endpoint of this test's own: only named in what the page copies, never reached.
const EVM = 'http://127.0.0.1:8545';

const panel = async (page, id) => {
  const shown = await text(page, `#${id}`);
  const value = JSON.parse(shown);
  assert.equal(shown, JSON.stringify(value, null, 2), `#${id} is two-space JSON`);
  return value;
};
const portfolio = (page) => page.$$eval('#walletStandalonePortfolio .asset-row', (rows) => rows.map((r) => [r.querySelector('strong').textContent, r.textContent]));
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

describe('standalone wallet page', () => {
  let f, pages, ui, walletPage;
  // The wallet page with the page store as `stored` leaves it (everything else cleared).
  const openWallet = async (stored = {}) => {
    await ui.page.evaluate((entries) => {
      pageStore.clear();
      for (const [key, value] of Object.entries(entries)) pageStore.setItem(key, value);
      return pageStore.flushed();
    }, stored);
    await ui.page.goto(walletPage);
    await ui.page.waitForFunction(() => document.querySelectorAll('#walletStandalonePortfolio .asset-row').length === 4);
  };

  before(async () => {
    f = await pageFixture({ settings: { evmRpc: EVM }, clipboard: true });
    ({ pages, ui } = f);
    await ui.page.goto(pages.url); // signs in
    walletPage = new URL('veltrane-wallet.html', ui.page.url()).href;
  });
  after(() => f?.stop());

  test('with an empty page store: not connected, nothing held, previews of nothing', async () => {
    const { page } = ui;
    await openWallet();
    assert.equal(await page.title(), 'Veltrane Wallet');
    assert.equal(await text(page, '#walletStandaloneAddress'), 'Not connected');
    assert.deepEqual(await portfolio(page), [['VELT', 'VELT: 0.000000'], ['VST', 'VST: 0.000000'], ['VCC', 'VCC: 0.000000'], ['VNC', 'VNC: 0.000000']]);
    assert.deepEqual(await panel(page, 'walletStandaloneQuote'), {
      buyVeltFromUsd: 0, swap: { from: 'VELT', amount: 0, veltValue: 0, to: 'VST', converted: 0 }, gasRule: 'VELT used as gas',
    });
    assert.deepEqual(await panel(page, 'walletStandaloneTradeOutput'), {
      pair: 'VELT/USD', amount: 0, route: 'Veltrane trade desk preview', settlement: 'Fiat settlement request', rewardPreviewVelt: 0,
    });
    assert.deepEqual(ui.errors, []);
  });

  test('the previews follow their fields', async () => {
    const { page } = ui;
    await openWallet();
    await page.fill('#walletStandaloneBuyAmount', '10');
    await page.selectOption('#walletStandaloneSwapFrom', 'VST');
    await page.selectOption('#walletStandaloneSwapTo', 'VNC');
    await page.fill('#walletStandaloneSwapAmount', '1');
    assert.deepEqual(await panel(page, 'walletStandaloneQuote'), {
      buyVeltFromUsd: 20, swap: { from: 'VST', amount: 1, veltValue: 20, to: 'VNC', converted: 0.2 }, gasRule: 'VELT used as gas',
    });
    await page.selectOption('#walletStandaloneSwapFrom', 'VELT');
    await page.selectOption('#walletStandaloneSwapTo', 'VELT');
    await page.fill('#walletStandaloneBuyAmount', '');
    assert.deepEqual(await panel(page, 'walletStandaloneQuote'), {
      buyVeltFromUsd: 0, swap: { from: 'VELT', amount: 1, veltValue: 1, to: 'VELT', converted: 1 }, gasRule: 'No VELT gas on VELT to VELT',
    });

    await page.selectOption('#walletStandaloneTradePair', 'VELT/VST');
    for (const [amount, reward] of [['24.99', 0], ['25', 0.05], ['100', 0.25]]) {
      await page.fill('#walletStandaloneTradeAmount', amount);
      assert.deepEqual(await panel(page, 'walletStandaloneTradeOutput'), {
        pair: 'VELT/VST', amount: Number(amount), route: 'Veltrane trade desk preview', settlement: 'Cross-asset routing', rewardPreviewVelt: reward,
      });
    }
  });

  test('the stored wallet and its holdings are shown as text; holdings of another wallet are not its own', async () => {
    const { page } = ui;
    const address = '<img src=x onerror="window.pwned=1">0xfeed';
    await openWallet({
      wallet_address: address,
      balance: '12.5',
      [`asset_vst::${address}`]: '2',
      [`asset_vcc::${address}`]: 'not a number',
      'asset_vnc::0xsomeoneelse': '9',
      asset_vnc: '9',
    });
    assert.equal(await text(page, '#walletStandaloneAddress'), address);
    assert.deepEqual((await portfolio(page)).map(([, line]) => line), ['VELT: 12.500000', 'VST: 2.000000', 'VCC: 0.000000', 'VNC: 0.000000']);
    assert.equal(await page.$$eval('img', (all) => all.length), 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
  });

  test('the copy buttons put the manifest and the connect payload on the clipboard with the endpoint the descriptors serve', async () => {
    const { page } = ui;
    await openWallet({ wallet_address: '0x1111222233334444555566667777888899990000' });
    await page.click('#copyWalletConnectManifestBtn');
    await page.waitForFunction(async () => (await navigator.clipboard.readText()).includes('"sameNodeAddress"'));
    assert.equal(await clipboard(page), JSON.stringify({
      name: 'Veltrane Wallet', chainId: 33601, rpcUrl: EVM, sameNodeAddress: true, supportedAssets: ['VELT', 'VST', 'VCC', 'VNC'],
    }, null, 2));
    await page.click('#copyWalletConnectPayloadBtn');
    await page.waitForFunction(async () => (await navigator.clipboard.readText()).includes('"assets"'));
    assert.equal(await clipboard(page), JSON.stringify({
      wallet: 'Veltrane Wallet', address: '0x1111222233334444555566667777888899990000', rpcUrl: EVM, chainId: 33601, assets: ['VELT', 'VST', 'VCC', 'VNC'],
    }, null, 2));
    assert.equal(await page.$$eval('.toast', (all) => all.length), 0, 'a copy shows no message');

    // The descriptors as the program serves them carry the same endpoint.
    const served = await page.evaluate(async () => Promise.all(['veltrane-chain.json', 'veltrane-walletconnect.json'].map(async (name) => {
      const answer = await fetch(`./${name}`);
      return { type: answer.headers.get('content-type'), body: await answer.json() };
    })));
    assert.deepEqual(served.map((s) => s.type), ['application/json', 'application/json']);
    const [chain, wallet] = served.map((s) => s.body);
    assert.equal(chain.chain.rpcUrl, EVM);
    assert.equal(wallet.rpcUrl, EVM);
    assert.equal(chain.chain.explorerUrl, 'https://node.veltrane.network/explorer');
    assert.equal(wallet.homepageUrl, 'https://node.veltrane.network/wallet');

    // Where no clipboard takes the text, nothing happens: no message, no failure.
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed'));
      document.execCommand = () => false;
    });
    await page.click('#copyWalletConnectManifestBtn');
    await page.click('#copyWalletConnectPayloadBtn');
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await page.$$eval('.toast', (all) => all.length), 0);
    assert.deepEqual(ui.errors, []);
  });

  test('from the dashboard to the wallet page, which shows the unlocked wallet, and back to the lock screen', async () => {
    const { page } = ui;
    await page.evaluate(() => pageStore.clear());
    await intoDashboard(page, pages.url);
    await openTab(page, 'wallet');
    const { address } = await stateOf(page, 'address');
    await setStored(page, [['balance', 'balance', 7.25]]);
    await page.evaluate((a) => pageStore.setItem(`asset_vcc::${a}`, '3.5'), address);
    await Promise.all([page.waitForNavigation(), page.click('#openStandaloneWalletBtn')]);
    assert.equal(pageName(page.url()), '/veltrane-wallet.html');
    await page.waitForFunction(() => document.querySelectorAll('#walletStandalonePortfolio .asset-row').length === 4);
    assert.equal(await text(page, '#walletStandaloneAddress'), address);
    assert.deepEqual((await portfolio(page)).map(([, line]) => line), ['VELT: 7.250000', 'VST: 0.000000', 'VCC: 3.500000', 'VNC: 0.000000']);

    await Promise.all([page.waitForNavigation(), page.click('#walletBackBtn')]);
    assert.equal(pageName(page.url()), '/index.html');
    await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
    assert.equal(await displayed(page, 'lockScreen'), true);
    assert.equal(await displayed(page, 'dashboard'), false);
    assert.deepEqual(ui.errors, []);
  });

  test('the page as it looks, at a wide and a narrow window, with nothing wider than the window', async () => {
    const { page } = ui;
    fs.mkdirSync(screenshotDir, { recursive: true });
    await openWallet({ wallet_address: '0x1111222233334444555566667777888899990000', balance: '1520.75' });
    await page.fill('#walletStandaloneBuyAmount', '10');
    await page.selectOption('#walletStandaloneSwapFrom', 'VST');
    await page.fill('#walletStandaloneSwapAmount', '2');
    await page.fill('#walletStandaloneTradeAmount', '25');
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `no side scroll at ${width}`);
      await page.screenshot({ path: path.join(screenshotDir, `wallet-page-${width}x${height}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  });
});
