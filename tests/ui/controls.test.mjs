// The dashboard's controls in Chromium through the real bridge: every button
// answers a click, the dialogs work from the keyboard, every field has a
// name, and the node identity card gives its full address.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openTab } from './node_pages.mjs';
import { intoDashboard, pageName, settled, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const TABS = ['overview', 'wallet', 'node', 'tasks', 'referral', 'settings'];

// Actions that take the window to another page of the application, or
// reload it (locking the wallet); their buttons are walked on their own.
const LEAVING = ['openNodeExplorer()', 'openStandaloneWalletApp()', 'logoutSessions()'];

// Runs in the page: the buttons shown now that have not been walked yet,
// each marked with a number to be clicked by. Logout and the buttons that
// leave the dashboard for another page are walked on their own.
function markUnwalked(leaving) {
  const shown = (el) => {
    const box = el.getBoundingClientRect();
    if (el.getClientRects().length === 0 || box.right <= 0 || box.left >= window.innerWidth) return false;
    for (let e = el; e; e = e.parentElement) if (getComputedStyle(e).display === 'none' || getComputedStyle(e).visibility === 'hidden') return false;
    return true;
  };
  const fresh = [...document.querySelectorAll('#dashboard button, .mobile-nav button')]
    .filter((b) => !b.dataset.walk && shown(b) && b.id !== 'logoutBtn' && b.getAttribute('aria-label') !== 'Logout')
    .filter((b) => !leaving.includes(b.getAttribute('onclick')));
  window.__walked = (window.__walked ?? 0);
  return fresh.map((b) => {
    b.dataset.walk = String(window.__walked++);
    const target = (b.getAttribute('onclick') ?? '').match(/^showTab\('(\w+)'\)$/)?.[1] ?? b.dataset.tab ?? null;
    return { walk: b.dataset.walk, label: (b.getAttribute('aria-label') || b.textContent).trim(), target };
  });
}

// Runs in the page: what the participant could see change, as text.
function seen() {
  return JSON.stringify({
    toasts: document.querySelectorAll('.toast').length,
    dialogs: [...document.querySelectorAll('.modal')].filter((m) => !m.classList.contains('hidden')).length,
    tab: document.querySelector('.tab.active')?.id,
    classes: [...document.querySelectorAll('body, body *')].map((e) => e.getAttribute('class') ?? '').join('|'),
    // The runtime log and the quick stake's message line answer some buttons.
    lines: ['logs', 'stakeMsg'].map((id) => document.getElementById(id)?.textContent),
    address: location.href,
  });
}

// Runs in the page: back to a calm dashboard on the given tab.
function calm(tab) {
  // A guide button starts the tour over the page: it is skipped.
  if (!document.getElementById('walkthrough').classList.contains('hidden')) document.getElementById('walkSkipBtn').click();
  for (const t of document.querySelectorAll('.toast, .dialog-modal')) t.remove();
  for (const m of document.querySelectorAll('.modal')) m.classList.add('hidden');
  const sidebar = document.getElementById('appSidebar');
  sidebar.classList.remove('open');
  if (window.innerWidth > 900 && sidebar.classList.contains('collapsed')) window.toggleNav();
  if (document.querySelector('.tab.active')?.id !== tab) window.showTab(tab);
  // Something to claim, so that Claim is offered.
  if (!(window.state.claimable >= 0.01)) {
    window.state.claimable = 0.25;
    window.render();
  }
}

async function walkButtons(page) {
  const dead = [];
  for (const tab of TABS) {
    await page.evaluate(calm, tab);
    await openTab(page, tab);
    for (const button of await page.evaluate(markUnwalked, LEAVING)) {
      // A tab button is clicked from another tab.
      const from = button.target === tab ? TABS.find((t) => t !== tab) : tab;
      await page.evaluate(calm, from);
      await openTab(page, from);
      await page.evaluate((before) => { window.__before = before; }, await page.evaluate(seen));
      const clicked = await page.click(`[data-walk="${button.walk}"]`, { timeout: 3000 }).then(() => true, () => false);
      if (!clicked) {
        dead.push(`${button.label} (on ${from}): cannot be clicked`);
        continue;
      }
      const changed = await page
        .waitForFunction(`(${seen})() !== window.__before`, null, { timeout: 2000 })
        .then(() => true, () => false);
      if (!changed) dead.push(`${button.label} (on ${from})`);
      await settled(page);
    }
  }
  await page.evaluate(calm, 'overview');
  await settled(page);
  return dead;
}

describe('dashboard controls', () => {
  let session, pages, ui;
  before(async () => {
    session = await pageFixture({ clipboard: true, open: 'dashboard' });
    ({ pages, ui } = session);
  });
  after(() => session?.stop());

  test('every button of the dashboard answers a click, wide and narrow; the bottom bar logs out', async () => {
    const { page } = ui;
    const dead = await walkButtons(page);
    const walkedWide = await page.evaluate(() => window.__walked);
    assert.deepEqual(dead, [], 'buttons without any effect on a wide window');
    assert.ok(walkedWide > 40, `only ${walkedWide} buttons walked`);

    // Narrow: the sidebar toggle opens the sidebar, and the bottom bar is new.
    await page.setViewportSize({ width: 800, height: 900 });
    await page.evaluate(() => { delete document.getElementById('sidebarToggle').dataset.walk; });
    assert.deepEqual(await walkButtons(page), [], 'buttons without any effect on a narrow window');
    assert.equal(await page.$$eval('.mobile-nav button[data-walk]', (b) => b.length), 6);

    await Promise.all([page.waitForNavigation(), page.click('.mobile-nav button[aria-label="Logout"]')]);
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    await page.setViewportSize({ width: 1200, height: 800 });
    await intoDashboard(page, pages.url);
  });

  test('the buttons that leave the dashboard open the standalone wallet and the node explorer', async () => {
    const { page } = ui;
    const leaving = await page.$$eval('#dashboard button', (all, actions) => all.filter((b) => actions.includes(b.getAttribute('onclick'))).length, LEAVING);
    assert.ok(leaving >= 8, `only ${leaving} buttons leave the dashboard`);
    for (const [tab, selector, pathname] of [
      ['wallet', '#openStandaloneWalletBtn', '/veltrane-wallet.html'],
      ['settings', '#guideHelpCard button:has-text("Open Node Explorer")', '/nodeexplorer.html'],
      ['overview', '.app-footer button:has-text("View Node Explorer")', '/nodeexplorer.html'],
    ]) {
      // Calm, then the tab for sure: a switch within two frames of the
      // dashboard's own opening switch is dropped.
      await page.evaluate(calm, tab);
      await openTab(page, tab);
      await Promise.all([page.waitForNavigation(), page.click(selector)]);
      assert.equal(pageName(page.url()), pathname, selector);
      await intoDashboard(page, pages.url);
    }
  });

  test('dialogs: named, focus goes in and stays in, Escape answers as Cancel, focus comes back', async () => {
    const { page } = ui;
    const cases = [
      // kind, accessible name, focused first, controls in the Tab round, what Escape answers
      ['notice', 'Notice', 'OK', ['✕', 'OK'], 'pending'],
      ['input', 'New PIN', 'INPUT', ['INPUT', 'Confirm', 'Cancel'], 'nothing'],
      ['confirm', 'Really?', 'Cancel', ['Confirm', 'Cancel'], 'pending'],
      ['secret', 'Recovery Phrase', 'TEXTAREA', ['Close', 'TEXTAREA', 'Copy', 'Done'], 'closed'],
    ];
    const open = (kind) =>
      page.evaluate((kind) => {
        document.getElementById('navSettings').focus();
        window.__outcome = 'pending';
        const settle = (value) => { window.__outcome = value === undefined ? 'nothing' : value; };
        if (kind === 'notice') window.alert('Saved');
        if (kind === 'input') window.openModal({ title: 'New PIN', placeholder: '6 digits', type: 'password' }).then(settle);
        if (kind === 'confirm') window.uiConfirm('Really?', () => settle('yes'));
        if (kind === 'secret') window.showSecretDialog('Recovery Phrase', 'alpha beta').then(() => settle('closed'));
      }, kind);
    // The focused control, as its text (or tag for fields), and whether it is inside the newest dialog.
    const focused = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        const dialogs = document.querySelectorAll('.dialog-modal');
        return { label: el.matches('input, textarea') ? el.tagName : el.textContent, inside: !!dialogs.length && dialogs[dialogs.length - 1].contains(el) };
      });

    for (const [kind, name, first, round, escaped] of cases) {
      await open(kind);
      const dialog = await page.$eval('.dialog-modal', (d) => ({
        role: d.getAttribute('role'),
        modal: d.getAttribute('aria-modal'),
        name: d.getAttribute('aria-label') ?? document.getElementById(d.getAttribute('aria-labelledby'))?.textContent,
      }));
      assert.deepEqual(dialog, { role: 'dialog', modal: 'true', name }, kind);
      assert.deepEqual(await focused(), { label: first, inside: true }, `${kind}: focus goes in`);

      for (const key of ['Tab', 'Shift+Tab']) {
        const visited = [];
        for (let i = 0; i < round.length; i++) {
          await page.keyboard.press(key);
          const now = await focused();
          assert.ok(now.inside, `${kind}: ${key} left the dialog`);
          visited.push(now.label);
        }
        assert.deepEqual([...visited].sort(), [...round].sort(), `${kind}: ${key} goes round every control`);
        assert.equal(visited.at(-1), first, `${kind}: ${key} wraps back to the start`);
      }

      await page.keyboard.press('Escape');
      assert.equal(await page.$$eval('.dialog-modal', (d) => d.length), 0, `${kind}: Escape closes`);
      assert.equal(await page.evaluate(() => window.__outcome), escaped, `${kind}: Escape answers as Cancel`);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'navSettings', `${kind}: focus comes back`);
    }

    // A tab switch behind a dialog leaves the focus where it was in the dialog.
    await open('secret');
    await page.keyboard.press('Tab');
    await page.evaluate(() => window.showTab('wallet'));
    await settled(page);
    assert.deepEqual(await focused(), { label: 'Copy', inside: true });
    await page.keyboard.press('Escape');
    await page.evaluate(() => window.showTab('overview'));
    await settled(page);

    // Copying without the clipboard interface: the phrase is copied all the
    // same and the focus stays on Copy.
    await open('secret');
    await page.evaluate(() => {
      window.__writeText = navigator.clipboard.writeText;
      navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed'));
    });
    await page.click('.dialog-modal button:has-text("Copy")');
    await waitForToast(page, 'Recovery phrase copied');
    assert.deepEqual(await focused(), { label: 'Copy', inside: true });
    await page.evaluate(() => { navigator.clipboard.writeText = window.__writeText; });
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'alpha beta');
    await page.keyboard.press('Escape');

    // Two at once: Escape closes the newer only, and focus goes back into the older.
    await open('input');
    await page.keyboard.type('12');
    await page.evaluate(() => window.alert('On top'));
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('.dialog-modal', (d) => d.length), 1);
    assert.deepEqual(await focused(), { label: 'INPUT', inside: true });
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.__outcome), '12', 'Enter still confirms');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'navSettings');
  });

  test('every field has a name with its placeholder\'s words', async () => {
    const { page } = ui;
    await page.evaluate(() => { window.openModal({ placeholder: 'Label for the new profile' }); });
    const unnamed = await page.evaluate(() => {
      const nameOf = (el) => {
        const by = el.getAttribute('aria-labelledby');
        if (by) return by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ').trim();
        if (el.getAttribute('aria-label')) return el.getAttribute('aria-label').trim();
        return [...(el.labels ?? [])].map((l) => l.textContent).join(' ').trim();
      };
      const faults = [];
      for (const el of document.querySelectorAll('input, select, textarea')) {
        if (el.type === 'hidden') continue;
        const name = nameOf(el);
        const id = el.id || el.className || el.tagName;
        if (!name) faults.push(`${id}: no name`);
        else if (el.placeholder && !name.toLowerCase().includes(el.placeholder.toLowerCase())) faults.push(`${id}: "${name}" lacks "${el.placeholder}"`);
      }
      return { faults, fields: document.querySelectorAll('input:not([type=hidden]), select, textarea').length };
    });
    assert.deepEqual(unnamed.faults, []);
    assert.ok(unnamed.fields > 25, `${unnamed.fields} fields looked at`);
    await page.keyboard.press('Escape');
  });

  test('the node identity card shows the full address on hover and copies it', async () => {
    const { page } = ui;
    await page.evaluate(() => window.showTab('node'));
    await settled(page);
    const address = await page.evaluate(() => window.state.address);
    assert.match(address, /^0x[0-9a-f]{40}$/);
    assert.equal(await page.$eval('#nodeAddressValue', (e) => e.title), address);
    assert.equal(await page.$eval('#nodeAddressValue', (e) => e.textContent), address);
    await page.evaluate(() => navigator.clipboard.writeText('something else'));
    await page.click('#copyNodeAddressBtn');
    await waitForToast(page, 'Wallet address copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), address);
    assert.equal(await page.$eval('#copyNodeAddressBtn', (b) => b.getAttribute('aria-label')), 'Copy wallet address');
  });
});
