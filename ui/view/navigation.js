// Tabs, the sidebar, the bottom bar on narrow windows, and swipe navigation.
import { registerFeature } from '../core/features.js';
import { runHook } from '../core/hooks.js';

export const NARROW_WIDTH = 900; // the one layout threshold, shared with the style sheet
export const TABS = ['overview', 'wallet', 'node', 'tasks', 'referral', 'settings'];
// Each tab's bar label and the name a screen reader gives it (the sidebar's words).
const BOTTOM_BAR = [
  ['overview', '📊', 'Dashboard'], ['wallet', '👛', 'Wallet'], ['node', '📡', 'Node'], ['tasks', '🎯', 'Tasks'],
  ['referral', '🔗', 'Referral'], ['settings', '⚙️', 'Settings'],
];

export const isNarrow = () => window.innerWidth <= NARROW_WIDTH;
let switching = false;

export function syncActiveNav(id) {
  for (const button of document.querySelectorAll('button.nav, .nav')) {
    const action = button.getAttribute('onclick') || '';
    markCurrent(button, action.includes(`showTab('${id}')`));
  }
  for (const button of document.querySelectorAll('.mobile-nav button[data-tab]')) markCurrent(button, button.dataset.tab === id);
}

function markCurrent(button, current) {
  button.classList.toggle('active', current);
  if (current) button.setAttribute('aria-current', 'page');
  else button.removeAttribute('aria-current');
}

export function showTab(id) {
  if (switching) return;
  switching = true;
  document.body.classList.add('tab-switching');
  const finish = () => {
    document.body.classList.remove('tab-switching');
    switching = false;
  };
  for (const tab of document.querySelectorAll('.tab')) tab.classList.remove('active');
  const section = document.getElementById(id);
  if (!section) {
    finish();
    return;
  }
  section.classList.add('active');
  syncActiveNav(id);
  runHook('tab:shown', id);
  if (isNarrow()) document.getElementById('appSidebar')?.classList.remove('open');
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      window.scrollTo(0, 0);
      const heading = section.querySelector('h1, h2, h3');
      if (heading) {
        heading.tabIndex = -1;
        heading.focus({ preventScroll: true });
      }
      finish();
    }),
  );
}

// Whether the participant collapsed the sidebar on a wide window; a narrow
// window slides it out of the way whatever this says.
let collapsedWhenWide = false;

function setWideCollapsed(sidebar, collapsed) {
  collapsedWhenWide = collapsed;
  sidebar.classList.toggle('collapsed', collapsed);
  document.body.classList.toggle('sidebar-collapsed', collapsed);
}

// Escape closes the slid-in menu of a narrow window (dialogs and the tour
// take the key first), and the focus goes back to the menu button.
function closeNarrowMenu(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !isNarrow()) return;
  const sidebar = document.getElementById('appSidebar');
  if (!sidebar?.classList.contains('open') || document.querySelector('.dialog-modal')) return;
  event.preventDefault();
  sidebar.classList.remove('open');
  document.getElementById('sidebarToggle')?.focus();
}
document.addEventListener('keydown', closeNarrowMenu);

export function toggleNav() {
  const sidebar = document.getElementById('appSidebar');
  if (!sidebar) return;
  if (isNarrow()) sidebar.classList.toggle('open');
  else setWideCollapsed(sidebar, !sidebar.classList.contains('collapsed'));
}

// The layout of the window's width: at load and whenever a resize crosses the
// threshold. Wide: the sidebar as the participant last left it there
// (expanded at first). Narrow: the sidebar closed off-canvas. The change is
// not animated, so no half-moved frame is ever seen.
let laidOutNarrow = null;
export function applyWidthLayout() {
  const narrow = isNarrow();
  if (narrow === laidOutNarrow) return;
  laidOutNarrow = narrow;
  const sidebar = document.getElementById('appSidebar');
  if (!sidebar) return;
  document.body.classList.add('layout-switching');
  sidebar.classList.remove('open');
  if (!narrow) setWideCollapsed(sidebar, collapsedWhenWide);
  requestAnimationFrame(() => requestAnimationFrame(() => document.body.classList.remove('layout-switching')));
}

export function initMobileNav() {
  if (!isNarrow() || document.querySelector('.mobile-nav')) return;
  const bar = document.createElement('nav');
  bar.className = 'mobile-nav';
  bar.setAttribute('aria-label', 'Tabs');
  for (const [id, label, name] of BOTTOM_BAR) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.setAttribute('aria-label', name);
    button.dataset.tab = id;
    markCurrent(button, document.getElementById(id)?.classList.contains('active') ?? false);
    button.addEventListener('click', () => showTab(id));
    bar.appendChild(button);
  }
  const out = document.createElement('button');
  out.type = 'button';
  out.textContent = '🚪';
  out.setAttribute('aria-label', 'Logout');
  out.addEventListener('click', () => window.logout());
  bar.appendChild(out);
  document.body.appendChild(bar);
}

// Horizontal swipes of 60 px or more move one tab along, without wrapping.
export function installSwipeNavigation() {
  let startX = null;
  document.addEventListener('touchstart', (e) => { startX = e.changedTouches[0]?.clientX ?? null; }, { passive: true });
  document.addEventListener('touchend', (e) => {
    if (startX === null) return;
    const dx = (e.changedTouches[0]?.clientX ?? startX) - startX;
    startX = null;
    if (Math.abs(dx) < 60) return;
    const buttons = TABS.map((id) => document.querySelector(`#primaryNav [onclick="showTab('${id}')"]`)).filter(Boolean);
    const current = buttons.findIndex((b) => b.classList.contains('active'));
    if (current < 0) return;
    const target = buttons[current + (dx < 0 ? 1 : -1)];
    if (target) target.click();
  }, { passive: true });
}

registerFeature({ actions: { showTab, toggleNav }, facilities: { syncActiveNav, initMobileNav } });
