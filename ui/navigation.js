// Tabs, the sidebar, the bottom bar on narrow windows, and swipe navigation.
export const NARROW_WIDTH = 900; // the one layout threshold, shared with the style sheet
export const TABS = ['overview', 'wallet', 'node', 'tasks', 'referral', 'settings'];
const BOTTOM_BAR = [
  ['overview', '📊'], ['wallet', '👛'], ['node', '📡'], ['tasks', '🎯'], ['referral', '🔗'], ['settings', '⚙️'],
];

export const isNarrow = () => window.innerWidth <= NARROW_WIDTH;
let switching = false;

export function syncActiveNav(id) {
  for (const button of document.querySelectorAll('button.nav, .nav')) {
    const action = button.getAttribute('onclick') || '';
    button.classList.toggle('active', action.includes(`showTab('${id}')`));
  }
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

export function toggleNav() {
  const sidebar = document.getElementById('appSidebar');
  if (!sidebar) return;
  if (isNarrow()) {
    sidebar.classList.toggle('open');
  } else {
    const collapsed = sidebar.classList.toggle('collapsed');
    document.body.classList.toggle('sidebar-collapsed', collapsed);
  }
}

export function initMobileNav() {
  if (!isNarrow() || document.querySelector('.mobile-nav')) return;
  const bar = document.createElement('nav');
  bar.className = 'mobile-nav';
  for (const [id, label] of BOTTOM_BAR) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.setAttribute('aria-label', id);
    button.addEventListener('click', () => showTab(id));
    bar.appendChild(button);
  }
  const out = document.createElement('button');
  out.type = 'button';
  out.textContent = '🚪';
  out.setAttribute('aria-label', 'logout');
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
