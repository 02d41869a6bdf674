// Decorative motion (the lock screen's globe and orbits) runs only while
// someone may be looking: it stops while the page is hidden (the window
// closed to the tray or minimised), once the window has been out of focus for
// a while, and once nobody has touched pointer or keyboard for a while (a
// window left open on a desk); it comes back when the page is shown, the
// window focused or the pointer or a key used.
// Stopping is the class `motion-paused` on the root element; the style sheet
// pauses every endless animation under it, so a paused page draws no frames.
// Nothing here runs while idle: one timeout after a blur, one for the
// input-idle spell (which input only moves a time stamp for), no polling.

export const PAUSED_CLASS = 'motion-paused';
// How long an unfocused window keeps its motion: long enough not to freeze
// the globe while the participant glances at another window.
export const UNFOCUSED_PAUSE_MS = 30_000;
// How long a focused, shown window keeps its motion without any input.
export const INPUT_IDLE_PAUSE_MS = 30_000;
const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'];

let installed = false;
let unfocusedTimer = null;
let unfocusedLong = false;
let idleTimer = null;
let lastInput = 0;
let inputIdle = false;

function apply() {
  document.documentElement.classList.toggle(PAUSED_CLASS, document.hidden || unfocusedLong || inputIdle);
}

// Fires at the end of the spell; when input came meanwhile it waits out the rest.
function armIdleTimer() {
  clearTimeout(idleTimer);
  idleTimer = null;
  if (document.hidden) return; // hidden pages are paused anyway and keep no timer
  const rest = lastInput + INPUT_IDLE_PAUSE_MS - Date.now();
  if (rest > 0) {
    idleTimer = setTimeout(armIdleTimer, rest);
    return;
  }
  inputIdle = true;
  apply();
}

// Someone is there: the motion comes back, the idle spell starts anew.
function onActivity() {
  lastInput = Date.now();
  if (inputIdle) {
    inputIdle = false;
    apply();
  }
  if (idleTimer === null) armIdleTimer();
}

function startUnfocusedTimer() {
  clearTimeout(unfocusedTimer);
  unfocusedTimer = setTimeout(() => {
    unfocusedTimer = null;
    unfocusedLong = true;
    apply();
  }, UNFOCUSED_PAUSE_MS);
}

function onFocus() {
  clearTimeout(unfocusedTimer);
  unfocusedTimer = null;
  unfocusedLong = false;
  onActivity();
  apply();
}

// A page shown again (from the tray, un-minimised) is being looked at: its
// motion comes back, and an unfocused window gets the full delay anew.
function onVisibilityChange() {
  if (!document.hidden) {
    unfocusedLong = false;
    if (document.hasFocus()) onFocus();
    else startUnfocusedTimer();
    onActivity();
  } else {
    clearTimeout(idleTimer);
    idleTimer = null;
  }
  apply();
}

export function installMotionPause() {
  if (installed) return;
  installed = true;
  window.addEventListener('blur', startUnfocusedTimer);
  window.addEventListener('focus', onFocus);
  document.addEventListener('visibilitychange', onVisibilityChange);
  for (const type of INPUT_EVENTS) window.addEventListener(type, onActivity, { capture: true, passive: true });
  onActivity();
  // A window that opens behind others counts as unfocused from the start.
  if (!document.hasFocus()) startUnfocusedTimer();
  apply();
}
