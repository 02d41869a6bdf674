// The wallet tab's hub in Chromium through the real bridge: the holdings,
// the quote and trade previews as the fields change, the WalletConnect
// payload on the clipboard, and the ways out to the standalone wallet and
// the node explorer.
import assert from 'node:assert/strict';
import path from 'node:path';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { clearToasts, openTab, stateOf, text } from './node_pages.mjs';
import { intoDashboard, pageName, screenshotDir, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const panel = async (page, id) => JSON.parse(await text(page, `#${id}`));

describe('wallet hub', () => {
  let session, pages, ui;
  before(async () => {
    session = await pageFixture({ clipboard: true, open: 'dashboard' });
    ({ pages, ui } = session);
  });
  after(() => session?.stop());

  test('the portfolio lists the four holdings; the quote and the trade desk follow their fields', async () => {
    const { page } = ui;
    await openTab(page, 'wallet');
    const { address } = await stateOf(page, 'address');
    const rows = () => page.$$eval('#walletAssetPortfolio .asset-row', (all) => all.map((r) => [r.querySelector('strong').textContent, r.textContent]));
    assert.deepEqual(await rows(), [['VELT', 'VELT: 1.000000'], ['VST', 'VST: 0.000000'], ['VCC', 'VCC: 0.000000'], ['VNC', 'VNC: 0.000000']]);
    await page.evaluate((a) => {
      pageStore.setItem(`asset_vst::${a}`, '2.5');
      pageStore.setItem(`asset_vnc::${a}`, 'not a number');
      window.render();
    }, address);
    assert.deepEqual((await rows()).map(([, line]) => line), ['VELT: 1.000000', 'VST: 2.500000', 'VCC: 0.000000', 'VNC: 0.000000']);
    assert.equal(await text(page, '#walletConnectStatus'), `VELT gas policy active. WalletConnect payload uses ${address}.`);

    await page.fill('#buyVeltUsdInput', '10');
    await page.fill('#swapAssetAmount', '2');
    await page.selectOption('#swapFromAsset', 'VST');
    await page.selectOption('#swapToAsset', 'VCC');
    const quote = await panel(page, 'walletQuoteOutput');
    assert.equal(quote.buyVeltFromUsd, 20);
    assert.deepEqual(quote.rates, { VELT_USD: 0.5, VST_VELT: 20, VCC_VELT: 0.7, VNC_VELT: 100 });
    assert.deepEqual({ ...quote.conversion, converted: quote.conversion.converted.toFixed(6) },
      { fromAsset: 'VST', amount: 2, veltValue: 40, toAsset: 'VCC', converted: '57.142857' });
    assert.equal(quote.gasRule, 'VELT used as gas');
    await page.selectOption('#swapFromAsset', 'VELT');
    await page.selectOption('#swapToAsset', 'VELT');
    await page.fill('#swapAssetAmount', '-3');
    assert.deepEqual((await panel(page, 'walletQuoteOutput')).conversion, { fromAsset: 'VELT', amount: -3, veltValue: 0, toAsset: 'VELT', converted: 0 });
    assert.equal((await panel(page, 'walletQuoteOutput')).gasRule, 'No VELT gas on VELT to VELT');

    await page.selectOption('#tradePairSelect', 'VELT/OTHER_CHAIN');
    for (const [amount, reward] of [['24.99', 0], ['25', 0.05], ['100', 0.25]]) {
      await page.fill('#tradeAmountInput', amount);
      assert.deepEqual(await panel(page, 'tradeDeskOutput'), {
        pair: 'VELT/OTHER_CHAIN', amount: Number(amount), routing: 'Cross-chain bridge route preview', payout: 'Asset exchange route', rewardPreviewVelt: reward,
      });
    }
    // A render pass draws the same previews from the same fields.
    const before = await text(page, '#tradeDeskOutput');
    await page.evaluate(() => window.render());
    assert.equal(await text(page, '#tradeDeskOutput'), before);
  });

  test('the WalletConnect payload is copied as JSON, and a failed copy says so', async () => {
    const { page } = ui;
    const { address } = await stateOf(page, 'address');
    await clearToasts(page);
    await page.click('#copyWalletConnectBtn');
    await waitForToast(page, 'WalletConnect payload copied');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, JSON.stringify({
      wallet: 'Veltrane Wallet',
      mode: 'walletconnect-compatible',
      address,
      rpcUrl: 'http://127.0.0.1:9/api/evm',
      chainId: 33601,
      supportedAssets: ['VELT', 'VST', 'VCC', 'VNC'],
      gasPolicy: 'VELT pays gas except VELT to VELT transfers',
    }, null, 2));

    await clearToasts(page);
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed'));
      document.execCommand = () => false;
    });
    await page.click('#copyWalletConnectBtn');
    await waitForToast(page, 'Unable to copy WalletConnect payload');
  });

  test('the wallet tab as it looks; the standalone wallet and the node explorer are pages of their own', async () => {
    const { page } = ui;
    fs.mkdirSync(screenshotDir, { recursive: true });
    await page.reload();
    await intoDashboard(page, pages.url);
    await openTab(page, 'wallet');
    await page.fill('#buyVeltUsdInput', '10');
    await page.fill('#swapAssetAmount', '2');
    await page.fill('#tradeAmountInput', '25');
    await clearToasts(page);
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await openTab(page, 'wallet');
      await page.screenshot({ path: path.join(screenshotDir, `wallet-tab-${width}x${height}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1200, height: 800 });

    await Promise.all([page.waitForNavigation(), page.click('#openStandaloneWalletBtn')]);
    assert.equal(pageName(page.url()), '/veltrane-wallet.html');
    await intoDashboard(page, pages.url);
    await openTab(page, 'node');
    await Promise.all([page.waitForNavigation(), page.click('#node .card button:has-text("Open Node Explorer")')]);
    assert.equal(pageName(page.url()), '/nodeexplorer.html');
  });
});
