// The one report for unexpected failures: the console, and the page's view
// of failures where it has one; repeated work is reported once until it
// succeeds again; the page's uncaught errors and rejections are reported.
import { localTime } from './format.js';

// Where a failure is shown besides the console: set by the toasts (a line in
// the runtime log and an error toast); a page without them reports to the
// console alone.
let failureView = null;
export function setFailureView(view) {
  failureView = view;
}

export function reportUiError(context, error) {
  const detail = (error && error.message) || error || 'Unknown error';
  const message = `${context}: ${detail}`;
  console.error(message, error);
  failureView?.(message, `[${localTime()}] ERROR ${message}`);
}

// Contexts whose failure is reported and has not cleared since.
const standingFailures = new Set();

// Work done again and again (a target of the render pass, a step of the
// dashboard's opening): a failure is reported under its context the first
// time, and again only after the same work has succeeded in between; the
// caller goes on either way. Answers whether the work succeeded.
export function attempt(context, work) {
  try {
    work();
    standingFailures.delete(context);
    return true;
  } catch (err) {
    if (!standingFailures.has(context)) {
      standingFailures.add(context);
      reportUiError(context, err);
    }
    return false;
  }
}

export function installGlobalErrorReport() {
  window.addEventListener('error', (e) => reportUiError('Runtime', e.error || e.message));
  window.addEventListener('unhandledrejection', (e) => reportUiError('Promise', e.reason));
}
