// The layout at every window width, in Chromium: the lock screen and the
// dashboard from 320 to 1920 px and back across the 900 px threshold. No two
// named panels overlap, nothing named sticks out of its card or container,
// nothing scrolls sideways, and toasts stack without covering each other.
// Screenshots of every width are kept for a person to look at.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { confirmPhrase, screenshotDir, throughEntry } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const TABS = ['overview', 'wallet', 'node', 'tasks', 'referral', 'settings'];
const WIDTHS = [320, 360, 414, 600, 768, 800, 820, 821, 860, 900, 901, 1024, 1200, 1440, 1920];
// Back down and up again across the threshold, after the way up.
const RESIZES = [1200, 860, 1024, 800, 901, 320, 1440];
const heightFor = (width) => (width >= 1024 ? 800 : 900);

// Runs in the page: every fault of the layout now, as text. `rules` names
// the panels: groups whose members must not overlap, and containers whose
// named contents must lie inside them.
function layoutFaults(rules) {
  const faults = [];
  const shown = (el) => {
    if (!el || !el.isConnected) return false;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) return false;
    for (let e = el; e; e = e.parentElement) {
      const cs = getComputedStyle(e);
      if (cs.display === 'none' || cs.visibility === 'hidden' || Number(cs.opacity) === 0) return false;
    }
    return true;
  };
  const name = (el) => {
    const text = (el.getAttribute('aria-label') || el.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 30);
    return `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${el.classList.length ? `.${[...el.classList].join('.')}` : ''} "${text}"`;
  };
  const box = (el) => el.getBoundingClientRect();
  const overlap = (a, b) => {
    const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
    const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
    return x > 1 && y > 1;
  };
  const inside = (inner, outer) =>
    inner.left >= outer.left - 1 && inner.right <= outer.right + 1 && inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;

  for (const group of rules.apart ?? []) {
    const els = group.flatMap((sel) => [...document.querySelectorAll(sel)]).filter(shown);
    for (let i = 0; i < els.length; i++)
      for (let j = i + 1; j < els.length; j++)
        if (!els[i].contains(els[j]) && !els[j].contains(els[i]) && overlap(box(els[i]), box(els[j])))
          faults.push(`overlap: ${name(els[i])} and ${name(els[j])}`);
  }
  for (const [outerSel, innerSel] of rules.within ?? []) {
    for (const outer of [...document.querySelectorAll(outerSel)].filter(shown)) {
      const o = box(outer);
      for (const inner of [...outer.querySelectorAll(innerSel)].filter(shown)) {
        if (!inside(box(inner), o)) faults.push(`sticks out: ${name(inner)} of ${name(outer)}`);
      }
    }
  }
  // Text wider than its own box (a word that does not fit), except where the
  // box cuts it short on purpose with an ellipsis.
  for (const sel of rules.fitting ?? []) {
    for (const el of [...document.querySelectorAll(sel)].filter(shown)) {
      if (el.classList.contains('truncate') || getComputedStyle(el).display === 'inline') continue;
      if (el.scrollWidth > el.clientWidth + 1) faults.push(`text wider than its box: ${name(el)}`);
    }
  }
  for (const sel of rules.noSideScroll ?? []) {
    const el = sel === 'document' ? document.documentElement : document.querySelector(sel);
    if (el && el.scrollWidth > el.clientWidth + 1) faults.push(`scrolls sideways: ${sel} (${el.scrollWidth} > ${el.clientWidth})`);
  }
  return faults;
}

const LOCK_RULES = {
  apart: [
    ['#app', '#auth'],
    ['.hero-copy', '.hero-globe', '.hero-benefits', '.hero-about'],
    ['.hero-title', '.hero-globe'],
    ['.benefit-card'],
    ['.access-brand', '#auth > .access-card', '#forgotPinLink'],
    ['#pinPad .pin-box'],
    ['#mnemonicWords .word-tile'],
  ],
  within: [
    ['#app', '.hero-copy, .hero-globe, .benefit-card, .hero-about, .hero-about .btn, .hero-title'],
    ['.benefit-card', 'strong, span'],
    ['#auth', '.access-card, .access-brand'],
    ['.access-card', 'input, textarea, button, .pin-box, .word-tile, h3, p'],
  ],
  fitting: ['.hero-title', '.hero-about h2', '.benefit-card strong', '.access-card h3', '.access-card .btn', '.word-tile'],
  noSideScroll: ['#lockScreen', 'document'],
};

const DASHBOARD_RULES = {
  apart: [
    ['#appSidebar', '.main-area'],
    ['#sidebarToggle', '.tab.active .tab-header > div:first-child', '.tab.active .header-actions > *', '.sidebar-header .brand-logo', '.sidebar-title'],
    ['.tab.active .card-grid > .card', '.tab.active > .card', '.app-footer'],
    ['.tab.active .stats-card .tile'],
    ['.app-footer > *'],
  ],
  within: [
    ['.main-area', '.tab.active .card, .tab.active .tab-header, .app-footer'],
    ['.tab.active .card', 'button, input, select, textarea, canvas, output, strong, h3, p, .tile, .summary-row, .inline-row, .button-row'],
    ['.tile', 'strong, .tile-label'],
    ['.summary-row', 'span, strong, button'],
    ['.app-footer', '*'],
    ['#appSidebar', '.nav, .sidebar-wallet, .sidebar-wallet .btn'],
    ['.mobile-nav', 'button'],
  ],
  fitting: ['.tab.active h1', '.tab.active h3', '.tab.active .btn', '.tab.active .tile strong', '.tab.active .summary-row strong', '.app-footer .btn'],
  noSideScroll: ['document'],
};

// Runs in the page: the sidebar either stands beside the main area or is out
// of sight with the main area starting at the window's left edge; the bottom
// bar shows exactly on narrow windows.
function frameFaults(narrowWidth) {
  const faults = [];
  const sidebar = document.getElementById('appSidebar').getBoundingClientRect();
  const main = document.querySelector('.main-area').getBoundingClientRect();
  const sidebarInSight = sidebar.right > 1;
  if (sidebarInSight && main.left < sidebar.right - 1) faults.push(`main area starts at ${main.left} under the sidebar ending at ${sidebar.right}`);
  if (!sidebarInSight && main.left > 1) faults.push(`blank strip: the sidebar is out of sight, the main area starts at ${main.left}`);
  if (window.innerWidth > narrowWidth && !sidebarInSight && !document.body.classList.contains('sidebar-collapsed'))
    faults.push('wide window: the sidebar is out of sight but not collapsed');
  if (window.innerWidth <= narrowWidth && sidebarInSight) faults.push('narrow window: the sidebar covers the page without being opened');
  const bar = document.querySelector('.mobile-nav');
  const barShown = !!bar && getComputedStyle(bar).display !== 'none';
  if (barShown !== window.innerWidth <= narrowWidth) faults.push(`bottom bar ${barShown ? 'shown' : 'missing'} at ${window.innerWidth} px`);
  return faults;
}

// Runs in the page: the toasts now, as boxes, oldest first.
function toastBoxes() {
  return [...document.querySelectorAll('.toast')].map((t) => {
    const r = t.getBoundingClientRect();
    return { text: t.textContent, left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
  });
}

function toastFaults(boxes, viewport, bar) {
  const faults = [];
  for (let i = 0; i < boxes.length; i++) {
    const a = boxes[i];
    if (a.width > 360.5) faults.push(`toast "${a.text.slice(0, 20)}" is ${a.width} px wide`);
    if (a.left < 0 || a.right > viewport.width || a.top < 0 || a.bottom > viewport.height) faults.push(`toast "${a.text.slice(0, 20)}" leaves the window`);
    if (bar && a.bottom > bar.top + 1) faults.push(`toast "${a.text.slice(0, 20)}" covers the bottom bar`);
    for (let j = i + 1; j < boxes.length; j++) {
      const b = boxes[j];
      if (Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0 && Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0)
        faults.push(`toasts "${a.text.slice(0, 20)}" and "${b.text.slice(0, 20)}" overlap`);
      if (b.top < a.bottom) faults.push(`newer toast "${b.text.slice(0, 20)}" is not below "${a.text.slice(0, 20)}"`);
    }
  }
  return faults;
}

const LONG_TOAST = 'Wallet was created, but the app could not continue. Please restart the app and unlock with your PIN.';

async function showToasts(page) {
  await page.evaluate((long) => {
    for (const t of document.querySelectorAll('.toast')) t.remove();
    window.toast('Switched to Mainnet', 'success', 60000);
    window.toast('This feature is not available in this build yet', 'info', 60000);
    window.toast(long, 'error', 60000);
    window.toast('Wrong PIN', 'error', 60000);
  }, LONG_TOAST);
}

async function checkToasts(page, width) {
  const boxes = await page.evaluate(toastBoxes);
  const bar = await page.evaluate(() => {
    const b = document.querySelector('.mobile-nav');
    return b && getComputedStyle(b).display !== 'none' ? b.getBoundingClientRect().toJSON() : null;
  });
  assert.equal(boxes.length, 4);
  return toastFaults(boxes, { width, height: heightFor(width) }, bar).map((f) => `${width} px: ${f}`);
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

async function resize(page, width) {
  await page.setViewportSize({ width, height: heightFor(width) });
  await frames(page);
}

describe('layout from 320 to 1920 px', () => {
  let f, pages, ui;
  before(async () => {
    fs.mkdirSync(screenshotDir, { recursive: true });
    f = await pageFixture({ web: true, viewport: { width: WIDTHS[0], height: heightFor(WIDTHS[0]) } });
    ({ pages, ui } = f);
    // Motion off: every width is measured as it finally lies.
    await ui.page.emulateMedia({ reducedMotion: 'reduce' });
    await ui.page.goto(pages.url);
    await ui.page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  });
  after(() => f?.stop());

  test('the lock screen, with all its cards and toasts, at every width', async () => {
    const { page } = ui;
    // The cards the participant meets one at a time, all at once: the
    // tallest case. The backup card gets twelve sample words.
    await page.evaluate(() => {
      for (const id of ['createAccount', 'backupScreen', 'login']) document.getElementById(id).style.display = 'block';
      document.getElementById('pinRecovery').classList.remove('hidden');
      const words = 'abandon ability able about above absent absorb abstract absurd abuse access accident'.split(' ');
      document.getElementById('mnemonicWords').replaceChildren(...words.map((w, i) => Object.assign(document.createElement('div'), { className: 'word-tile', textContent: `${i + 1}. ${w}` })));
    });
    const faults = [];
    for (const width of [...WIDTHS, ...RESIZES]) {
      await resize(page, width);
      faults.push(...(await page.evaluate(layoutFaults, LOCK_RULES)).map((f) => `${width} px: ${f}`));
      await showToasts(page);
      faults.push(...(await checkToasts(page, width)).map((f) => `lock screen, ${f}`));
      await page.evaluate(() => { for (const t of document.querySelectorAll('.toast')) t.remove(); });
    }
    await page.evaluate(() => {
      for (const id of ['backupScreen', 'login']) document.getElementById(id).style.display = 'none';
      document.getElementById('pinRecovery').classList.add('hidden');
    });
    for (const width of WIDTHS) {
      await resize(page, width);
      await page.screenshot({ path: path.join(screenshotDir, `sweep-lock-${width}x${heightFor(width)}.png`) });
    }
    assert.deepEqual(faults, []);
  });

  test('the dashboard: every tab at every width, and back and forth across 900 px', async () => {
    const { page } = ui;
    await resize(page, 800);
    await page.fill('#newPin', '123456');
    await page.fill('#confirmPin', '123456');
    await page.click('#createWallet');
    await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
    await confirmPhrase(page);
    await throughEntry(page);
    // The details blocks open, for their contents to be measured too.
    await page.evaluate(() => { for (const d of document.querySelectorAll('.node-details')) d.classList.remove('hidden'); });

    const faults = [];
    const sizes = [...WIDTHS.map((width) => ({ width, tabs: TABS })), ...RESIZES.map((width) => ({ width, tabs: ['node', 'overview'], again: true }))];
    for (const { width, tabs, again } of sizes) {
      await resize(page, width);
      const at = (list) => list.map((f) => `${width} px${again ? ' again' : ''}: ${f}`);
      faults.push(...at(await page.evaluate(frameFaults, 900)));
      for (const tab of tabs) {
        await page.evaluate((id) => window.showTab(id), tab);
        await page.waitForFunction(() => !document.body.classList.contains('tab-switching'));
        faults.push(...at((await page.evaluate(layoutFaults, DASHBOARD_RULES)).map((f) => `${tab}: ${f}`)));
      }
      await page.evaluate(() => window.showTab('overview'));
      await page.waitForFunction(() => !document.body.classList.contains('tab-switching'));
      await showToasts(page);
      faults.push(...(await checkToasts(page, width)));
      if (!again) await page.screenshot({ path: path.join(screenshotDir, `sweep-dashboard-${width}x${heightFor(width)}.png`) });
      await page.evaluate(() => { for (const t of document.querySelectorAll('.toast')) t.remove(); });
    }
    assert.deepEqual(faults, []);
  });

  test('a sidebar collapsed on a wide window is collapsed there again after a narrow spell', async () => {
    const { page } = ui;
    await resize(page, 1200);
    await page.click('#sidebarToggle');
    for (const width of [800, 1200]) {
      await resize(page, width);
      assert.deepEqual(await page.evaluate(frameFaults, 900), [], `${width} px`);
    }
    assert.equal(await page.evaluate(() => document.body.classList.contains('sidebar-collapsed')), true);
    await page.click('#sidebarToggle');
    assert.deepEqual(await page.evaluate(frameFaults, 900), []);
    assert.equal(await page.$eval('.main-area', (m) => m.getBoundingClientRect().left), 280);
  });

  test('toasts: one leaving lets none land on another; the stack stays in its corner', async () => {
    const { page } = ui;
    for (const width of [1200, 414]) {
      await resize(page, width);
      const moves = await page.evaluate(async (long) => {
        const seen = (t) => t.getBoundingClientRect().toJSON();
        const first = window.toast('first, gone soon', 'info', 100);
        const second = window.toast(long, 'error', 5000);
        const third = window.toast('third', 'success', 5000);
        const before = [seen(first), seen(second), seen(third)];
        await new Promise((r) => setTimeout(r, 600));
        const after = [first.isConnected, seen(second), seen(third)];
        second.remove();
        third.remove();
        return { before, after };
      }, LONG_TOAST);
      assert.equal(moves.after[0], false, 'the first toast is gone');
      assert.ok(moves.before[1].top >= moves.before[0].bottom && moves.before[2].top >= moves.before[1].bottom, 'stacked by their heights');
      assert.ok(moves.before[1].height > moves.before[0].height + 20, 'the long toast is taller');
      assert.deepEqual(moves.after.slice(1), moves.before.slice(1), 'the newer toasts stay where they were');
    }
  });
});
