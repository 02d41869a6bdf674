// The dashboard frame in Chromium through the real bridge: tabs, sidebar,
// bottom bar, swipes, network switch, toasts, dialogs and the dispatcher.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { screenshotDir, settled, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const activeTab = (page) => page.$eval('.tab.active', (e) => e.id);

async function swipe(page, dx) {
  await page.evaluate((dx) => {
    const touch = (x) => new Touch({ identifier: 1, target: document.body, clientX: x, clientY: 300 });
    document.dispatchEvent(new TouchEvent('touchstart', { changedTouches: [touch(400)], touches: [touch(400)], bubbles: true }));
    document.dispatchEvent(new TouchEvent('touchend', { changedTouches: [touch(400 + dx)], touches: [], bubbles: true }));
  }, dx);
  await settled(page);
}

describe('dashboard frame', () => {
  let session, ui;
  before(async () => {
    session = await pageFixture({ open: 'dashboard' });
    ({ ui } = session);
  });
  after(() => session?.stop());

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

  test('the sidebar collapses on a wide window and slides on a narrow one, Escape closing it; one bottom bar only', async () => {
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
    // Escape closes the slid-in menu, the focus back on its button.
    await page.click('#sidebarToggle');
    await page.focus('#navWallet');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#appSidebar', (s) => s.classList.contains('open')), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebarToggle');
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
    assert.equal(await page.evaluate(() => pageStore.getItem('network')), 'testnet');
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

  test('amounts carry their unit; those shown with 2 decimals have the full figure on hover, and the runtime reads in hours and minutes', async () => {
    const { page } = ui;
    const shown = await page.evaluate(() => {
      Object.assign(window.state, { balance: 12.3456789, staked: 1.5, uptime: 2.22 });
      window.render();
      const of = (selector) => [...document.querySelectorAll(selector)].map((e) => [e.textContent, e.title]);
      return {
        balance: of('.balance, #sideBalance'),
        stake: of('.stake, #sideStake'),
        runtime: of('#runtime, #uptime, .node-detail-uptime'),
        // Every figure of earned and claimable VELT is followed by its unit.
        units: [...document.querySelectorAll('.earned, .claimable')].map((e) => e.parentElement.textContent.trim().endsWith(' VELT')),
      };
    });
    assert.ok(shown.balance.length >= 3 && shown.balance.every((b) => b[0] === '12.35' && b[1] === '12.345679 VELT'), JSON.stringify(shown.balance));
    assert.ok(shown.stake.every((b) => b[0] === '1.50' && b[1] === '1.500000 VELT'), JSON.stringify(shown.stake));
    assert.ok(shown.runtime.length >= 2 && shown.runtime.every((r) => r[0] === '2.22h' && r[1] === '2 h 13 min'), JSON.stringify(shown.runtime));
    assert.ok(shown.units.length >= 4 && shown.units.every(Boolean), JSON.stringify(shown.units));
  });

  test('a damaged public node snapshot reads as empty: the dashboard is drawn whole, the damage reported once', async () => {
    const { page } = ui;
    await page.setViewportSize({ width: 800, height: 900 });
    for (const damaged of ['not json', '[{"nodeId":', '{"nodeId":"desktop-node"}']) {
      await page.evaluate((text) => pageStore.setItem('public_nodes', text), damaged);
      await page.reload();
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      await page.click('#pinPad .pin-box >> nth=0');
      await page.keyboard.type('123456');
      await page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
      await page.waitForTimeout(300);
      const drawn = await page.evaluate(() => ({
        errors: [...document.querySelectorAll('.toast.error')].map((t) => t.textContent),
        logged: document.getElementById('logs').textContent.split('\n').filter((l) => l.includes(' ERROR ')).length,
        tiles: ['nodeStatus', 'walletBalance', 'allocatedStorage', 'peers', 'downtime'].map((id) => document.getElementById(id).textContent),
        sidebar: document.querySelector('#sidebarWalletSummary .walletAddress').textContent,
        address: window.state.address,
        // 25 GB after unlock until the host's storage status says otherwise.
        storage: window.state.storage,
        network: document.querySelector('#settings .networkLabel').textContent,
        bar: [...document.querySelectorAll('.mobile-nav')].map((b) => getComputedStyle(b).display),
        stored: pageStore.getItem('public_nodes'),
      }));
      assert.equal(drawn.errors.length, 1, `${damaged}: one report, not ${drawn.errors.join(' | ')}`);
      assert.match(drawn.errors[0], /^Stored list public_nodes is unreadable and reads as empty: /, damaged);
      assert.equal(drawn.logged, 1, `${damaged}: one line in the runtime log`);
      assert.deepEqual(drawn.tiles, ['Stopped', '1.000000 VELT', `${drawn.storage} GB`, '3', '0m'], `${damaged}: the pass went on to the end`);
      assert.equal(drawn.sidebar, `${drawn.address.slice(0, 6)}...${drawn.address.slice(-4)}`);
      assert.equal(drawn.network, 'Testnet');
      assert.deepEqual(drawn.bar, ['grid'], `${damaged}: the start went on to the bottom bar`);
      const nodes = JSON.parse(drawn.stored);
      assert.deepEqual(nodes.map((n) => [n.address, n.status, n.platform]), [[drawn.address, 'stopped', 'desktop']], `${damaged}: rebuilt with this node`);
    }
    assert.equal((await page.$$eval('.toast', (t) => t.map((x) => x.textContent))).includes('Wrong PIN'), false);
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  test('a failing render target is reported once while it fails; the rest of the pass is drawn', async () => {
    const { page } = ui;
    const outcome = await page.evaluate(async () => {
      for (const t of document.querySelectorAll('.toast')) t.remove();
      const peers = document.getElementById('peers');
      const breakIt = () => Object.defineProperty(peers, 'textContent', { configurable: true, get() { throw new Error('peers unreadable'); }, set() { throw new Error('peers unreadable'); } });
      const reports = () => [...document.querySelectorAll('.toast.error')].map((t) => t.textContent);
      breakIt();
      window.state.blocks = 7;
      window.render();
      window.state.blocks = 8;
      window.render();
      const whileBroken = { reports: reports(), blocks: document.getElementById('blocks').textContent, network: document.querySelector('.networkLabel').textContent };
      delete peers.textContent;
      window.render();
      breakIt();
      window.render();
      delete peers.textContent;
      window.render();
      return { whileBroken, reports: reports(), peers: peers.textContent };
    });
    assert.deepEqual(outcome.whileBroken, { reports: ['Render peers: peers unreadable'], blocks: '8', network: 'Testnet' });
    assert.deepEqual(outcome.reports, ['Render peers: peers unreadable', 'Render peers: peers unreadable'], 'reported again after it had worked');
    assert.equal(outcome.peers, '3');
  });

  test('a damaged reward ledger shows as empty, once reported, and is never written over', async () => {
    const { page } = ui;
    const outcome = await page.evaluate(() => {
      for (const t of document.querySelectorAll('.toast')) t.remove();
      const key = window.RewardLedger.key(window.state.address);
      pageStore.setItem(key, '[{"id":');
      const shown = [window.RewardLedger.get(window.state.address), window.RewardLedger.get(window.state.address)];
      let appended = 'appended';
      try {
        window.RewardLedger.add({ type: 'claim', source: 'node_rewards', amount: 1 });
      } catch (err) {
        appended = err.name;
      }
      const result = { shown, appended, stored: pageStore.getItem(key), reports: [...document.querySelectorAll('.toast.error')].map((t) => t.textContent) };
      pageStore.removeItem(key);
      return result;
    });
    assert.deepEqual(outcome.shown, [[], []]);
    // Read as JSON in the browser's storage, looked at as a list's text in the host's.
    assert.ok(['SyntaxError', 'TypeError'].includes(outcome.appended), `the append fails rather than drop the entries it cannot read: ${outcome.appended}`);
    assert.equal(outcome.stored, '[{"id":');
    assert.equal(outcome.reports.length, 1);
    assert.match(outcome.reports[0], /^Stored list ledger::0x[0-9a-f]{40} is unreadable and reads as empty: /);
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
      // The record written before the node had its id goes once the id is there.
      window.NodeRegistry.upsert({ nodeId: 'desktop-node', address, storage: 1 });
      const placeholder = window.NodeRegistry.all().some((n) => n.nodeId === 'desktop-node');
      window.NodeRegistry.upsert({ nodeId: 'node_abc', address, storage: 1 });
      const ids = window.NodeRegistry.all().map((n) => n.nodeId);
      window.state.address = '';
      window.RewardLedger.add({ type: 'claim', source: 'node_rewards', amount: 9 });
      window.state.address = address;
      return { key: window.RewardLedger.key(address), entries, after: window.RewardLedger.get(address).length, peer, placeholder, ids };
    });
    assert.match(result.key, /^ledger::0x[0-9a-f]{40}$/);
    const last = result.entries.at(-1);
    assert.deepEqual({ type: last.type, source: last.source, amount: last.amount, meta: last.meta }, { type: 'claim', source: 'node_rewards', amount: 0.5, meta: {} });
    assert.match(last.id, /^[0-9a-f-]{36}$/);
    assert.equal(result.after, result.entries.length, 'nothing is added while locked');
    assert.equal(result.peer.address, '0xpeer', 'fields the new record lacks are kept');
    assert.equal(result.peer.stake, 3);
    assert.equal(result.placeholder, true);
    assert.ok(result.ids.includes('node_abc') && result.ids.includes('peer-1') && !result.ids.includes('desktop-node'), result.ids.join());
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
