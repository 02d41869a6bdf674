// Toasts: short outcomes at the window's bottom right, set as text, read out
// by assistive technology. Unexpected failures are shown here too.
import { registerFeature } from '../core/features.js';
import { reportUiError, setFailureView } from '../core/report.js';
import { appendLogLine } from './runtime-log.js';

// Toasts stack in one column at the window's bottom right, newest at the
// bottom, each as tall as its text; the style sheet places the column.
function toastStack() {
  let stack = document.getElementById('toastStack');
  if (!stack) {
    stack = document.createElement('div');
    stack.id = 'toastStack';
    stack.className = 'toast-stack';
    document.body.appendChild(stack);
  }
  return stack;
}

// The column exists from the start, so the first toast is announced as well.
export function installToastStack() {
  toastStack();
}

export function toast(message, type = 'info', timeout = 3000) {
  const el = document.createElement('div');
  el.className = `toast ${type}`;
  el.textContent = String(message);
  // Read out by assistive technology as it appears; errors interrupt.
  const urgent = type === 'error';
  el.setAttribute('role', urgent ? 'alert' : 'status');
  el.setAttribute('aria-live', urgent ? 'assertive' : 'polite');
  el.setAttribute('aria-atomic', 'true');
  toastStack().appendChild(el);
  setTimeout(() => {
    el.style.opacity = '0';
    setTimeout(() => el.remove(), 300);
  }, timeout);
  return el;
}

// An unexpected failure: a line in the runtime log and an error toast.
setFailureView((message, line) => {
  appendLogLine(line);
  toast(message, 'error');
});

registerFeature({ facilities: { toast, reportUiError } });
