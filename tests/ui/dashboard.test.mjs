// The dashboard frame in Chromium through the real bridge: tabs, sidebar,
// bottom bar, swipes, network switch, toasts, dialogs and the dispatcher.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { desktopPages, openBrowser, screenshotDir, waitForToast } from './page_harness.mjs';

async function intoDashboard(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  if (await page.$eval('#createAccount', (e) => e.style.display === 'block')) {
    await page.type('#newPin', '123456');
    await page.type('#confirmPin', '123456');
    await page.click('#createWallet');
    await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
    await page.click('#confirmBackupBtn');
  } else {
    await page.click('#pinPad .pin-box >> nth=0');
    await page.keyboard.type('123456');
  }
  await page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
  await page.waitForTimeout(100);
}

const activeTab = (page) => page.$eval('.tab.active', (e) => e.id);
// A tab switch ends two animation frames after it starts.
const settled = (page) => page.waitForFunction(() => !document.body.classList.contains('tab-switching'));

async function swipe(page, dx) {
  await page.evaluate((dx) => {
    const touch = (x) => new Touch({ identifier: 1, target: document.body, clientX: x, clientY: 300 });
    document.dispatchEvent(new TouchEvent('touchstart', { changedTouches: [touch(400)], touches: [touch(400)], bubbles: true }));
    document.dispatchEvent(new TouchEvent('touchend', { changedTouches: [touch(400 + dx)], touches: [], bubbles: true }));
  }, dx);
  await settled(page);
}

describe('dashboard frame', () => {
  let pages, ui;
  before(async () => {
    pages = await desktopPages();
    ui = await openBrowser();
    await intoDashboard(ui.page, pages.url);
  });
  after(async () => {
    await ui.browser.close();
    await pages.stop();
  });

  test('tabs switch from the sidebar; a second switch in the same frame is ignored', async () => {
    const { page } = ui;
    for (const [button, tab] of [['#navWallet', 'wallet'], ['#navNode', 'node'], ['#navSettings', 'settings'], ['#navOverview', 'overview']]) {
      await page.click(button);
      await settled(page);
      assert.equal(await activeTab(page), tab);
      assert.equal(await page.$eval(button, (b) => b.classList.contains('active')), true);
      assert.equal(await page.$$eval('#primaryNav .nav.active', (b) => b.length), 1);
    }
    await page.evaluate(() => { window.showTab('wallet'); window.showTab('tasks'); });
    await settled(page);
    assert.equal(await activeTab(page), 'wallet');
    await page.evaluate(() => window.showTab('overview'));
    await settled(page);
  });

  test('swipes of 60 px move one tab, 59 px do nothing, no wrap at the ends', async () => {
    const { page } = ui;
    await swipe(page, 59);
    await swipe(page, -59);
    assert.equal(await activeTab(page), 'overview');
    await swipe(page, 60);
    assert.equal(await activeTab(page), 'overview', 'no tab before the first');
    await swipe(page, -60);
    assert.equal(await activeTab(page), 'wallet');
    await page.evaluate(() => window.showTab('settings'));
    await settled(page);
    await swipe(page, -80);
    assert.equal(await activeTab(page), 'settings', 'no tab after the last');
    await swipe(page, 60);
    assert.equal(await activeTab(page), 'referral');
  });

  test('the sidebar collapses on a wide window and slides on a narrow one; one bottom bar only', async () => {
    const { page } = ui;
    await page.setViewportSize({ width: 901, height: 800 });
    await page.click('#sidebarToggle');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('appSidebar').className, document.body.classList.contains('sidebar-collapsed')]), ['sidebar collapsed', true]);
    await page.click('#sidebarToggle');
    assert.equal(await page.evaluate(() => document.body.classList.contains('sidebar-collapsed')), false);
    assert.equal(await page.$$eval('.mobile-nav', (n) => n.length), 0);

    await page.setViewportSize({ width: 900, height: 800 });
    await page.click('#sidebarToggle');
    assert.equal(await page.$eval('#appSidebar', (s) => s.classList.contains('open')), true);
    await page.evaluate(() => window.toggleNav());
    assert.equal(await page.$eval('#appSidebar', (s) => s.classList.contains('open')), false);
    for (const width of [800, 700, 820, 600]) await page.setViewportSize({ width, height: 900 });
    await page.waitForTimeout(100);
    assert.equal(await page.$$eval('.mobile-nav', (n) => n.length), 1);
    assert.deepEqual(await page.$$eval('.mobile-nav button', (b) => b.map((x) => x.textContent)), ['📊', '👛', '📡', '🎯', '🔗', '⚙️', '🚪']);
    await page.click('.mobile-nav button >> nth=2');
    await settled(page);
    assert.equal(await activeTab(page), 'node');
    await page.setViewportSize({ width: 800, height: 900 });
    await page.evaluate(() => window.showTab('overview'));
    await page.waitForTimeout(200);
    await page.screenshot({ path: path.join(screenshotDir, 'dashboard-desktop-800x900.png') });
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  test('the network switch toasts each network in turn', async () => {
    const { page } = ui;
    await page.evaluate(() => window.showTab('settings'));
    await page.click('#settings button:has-text("Switch Network")');
    await waitForToast(page, 'Switched to Mainnet');
    assert.deepEqual(await page.$$eval('.networkLabel', (l) => [...new Set(l.map((x) => x.textContent))]), ['Mainnet']);
    await page.click('#settings button:has-text("Switch Network")');
    await waitForToast(page, 'Switched to Testnet');
    assert.equal(await page.evaluate(() => localStorage.getItem('network')), 'testnet');
  });

  test('a toast stays for its time and is gone 300 ms after fading', async () => {
    const { page } = ui;
    const times = await page.evaluate(async () => {
      const el = window.toast('timed', 'success', 500);
      const seen = [];
      const at = (ms) => new Promise((r) => setTimeout(() => r([ms, el.isConnected, el.style.opacity]), ms));
      seen.push(await at(400), await at(150), await at(400));
      return { seen, className: el.className };
    });
    assert.equal(times.className, 'toast success');
    assert.deepEqual(times.seen[0], [400, true, '']);
    assert.deepEqual(times.seen[1], [150, true, '0']);
    assert.deepEqual(times.seen[2], [400, false, '0']);
  });

  test('dialogs resolve as the participant answers, and show text as text', async () => {
    const { page } = ui;
    const typed = page.evaluate(() => window.openModal({ title: 'New PIN', placeholder: '6 digits', type: 'password' }));
    await page.click('.dialog-modal button:has-text("Confirm")');
    assert.equal(await typed, '', 'confirmed empty: the empty text');
    const cancelled = page.evaluate(() => window.openModal({ title: 'Name' }));
    await page.click('.dialog-modal button:has-text("Cancel")');
    assert.equal(await cancelled, undefined);
    const filled = page.evaluate(() => window.openModal({ title: 'Name' }));
    await page.fill('.dialog-modal input', 'Ada');
    await page.click('.dialog-modal button:has-text("Confirm")');
    assert.equal(await filled, 'Ada');

    await page.evaluate(() => { window.__yes = 0; window.uiConfirm('Really?', () => { window.__yes++; }); });
    await page.click('.dialog-modal button:has-text("Confirm")');
    assert.equal(await page.evaluate(() => window.__yes), 1);
    await page.evaluate(() => window.uiConfirm('Really?', () => { window.__yes++; }));
    await page.click('.dialog-modal button:has-text("Cancel")');
    assert.equal(await page.evaluate(() => window.__yes), 1);

    await page.evaluate(() => window.alert('<b>not markup</b>'));
    assert.equal(await page.$eval('.dialog-modal .dialog-message', (p) => p.innerHTML), '&lt;b&gt;not markup&lt;/b&gt;');
    assert.equal(await page.$eval('.dialog-modal h3', (h) => h.textContent), 'Notice');
    await page.click('.dialog-modal button:has-text("OK")');
    assert.equal(await page.$$eval('.dialog-modal', (d) => d.length), 0);

    const secret = page.evaluate(() => window.showSecretDialog('Recovery Phrase', 'alpha beta'));
    assert.equal(await page.inputValue('.dialog-modal textarea'), 'alpha beta');
    await page.click('.dialog-modal button:has-text("Done")');
    await secret;
  });

  test('a corrupt stored list reaches the global report and is left as it is', async () => {
    const { page } = ui;
    await page.evaluate(() => localStorage.setItem('public_nodes', '[{"nodeId":'));
    await page.reload();
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    await page.click('#pinPad .pin-box >> nth=0');
    await page.keyboard.type('123456');
    await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => t.textContent.startsWith('Promise: ')));
    assert.equal((await page.$$eval('.toast', (t) => t.map((x) => x.textContent))).includes('Wrong PIN'), false);
    assert.equal(await page.evaluate(() => localStorage.getItem('public_nodes')), '[{"nodeId":');
    await page.evaluate(() => localStorage.removeItem('public_nodes'));
    await page.reload();
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    await page.click('#pinPad .pin-box >> nth=0');
    await page.keyboard.type('123456');
    await page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
    const nodes = await page.evaluate(() => JSON.parse(localStorage.getItem('public_nodes')));
    assert.equal(nodes.length, 1);
    assert.equal(nodes[0].status, 'stopped');
    assert.equal(nodes[0].platform, 'desktop');
  });

  test('reward ledger and public node snapshot', async () => {
    const { page } = ui;
    const result = await page.evaluate(() => {
      const address = window.state.address;
      window.RewardLedger.add({ type: 'claim', source: 'node_rewards', amount: 0.5 });
      const entries = window.RewardLedger.get(address);
      window.NodeRegistry.upsert({ nodeId: 'peer-1', address: '0xpeer', storage: 10, stake: 2 });
      window.NodeRegistry.upsert({ nodeId: 'peer-1', stake: 3 });
      const peer = window.NodeRegistry.all().find((n) => n.nodeId === 'peer-1');
      window.state.address = '';
      window.RewardLedger.add({ type: 'claim', source: 'node_rewards', amount: 9 });
      window.state.address = address;
      return { key: window.RewardLedger.key(address), entries, after: window.RewardLedger.get(address).length, peer };
    });
    assert.match(result.key, /^ledger::0x[0-9a-f]{40}$/);
    const last = result.entries.at(-1);
    assert.deepEqual({ type: last.type, source: last.source, amount: last.amount, meta: last.meta }, { type: 'claim', source: 'node_rewards', amount: 0.5, meta: {} });
    assert.match(last.id, /^[0-9a-f-]{36}$/);
    assert.equal(result.after, result.entries.length, 'nothing is added while locked');
    assert.equal(result.peer.address, '0xpeer', 'fields the new record lacks are kept');
    assert.equal(result.peer.stake, 3);
    assert.equal(typeof result.peer.lastSeen, 'number');
  });

  test('a dispatched action runs once even with a listener bound to the button; failures are reported', async () => {
    const { page } = ui;
    const count = await page.evaluate(async () => {
      let runs = 0;
      window.showRecovery = () => { runs++; };
      const b = document.createElement('button');
      b.setAttribute('onclick', 'showRecovery()');
      b.addEventListener('click', () => { runs += 100; });
      document.body.appendChild(b);
      b.click();
      b.remove();
      return runs;
    });
    assert.equal(count, 1);
    await page.evaluate(() => {
      window.logoutSessions = () => { throw new Error('boom'); };
      const b = document.createElement('button');
      b.setAttribute('onclick', 'logoutSessions()');
      document.body.appendChild(b);
      b.click();
      b.remove();
    });
    await waitForToast(page, 'Action logoutSessions(): boom');
    assert.match(await page.$eval('#logs', (l) => l.textContent), /ERROR Action logoutSessions\(\): boom/);
    await page.evaluate(() => { Promise.reject(new Error('lost')); });
    await waitForToast(page, 'Promise: lost');
  });
});
