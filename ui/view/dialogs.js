// The page's dialogs: the notice, the input, the secret and the
// confirmation dialog. Each is a modal card that takes the keyboard while it
// is the newest; every text is set as text, never as markup.
import { copyText } from './clipboard.js';
import { registerFeature } from '../core/features.js';
import { showFieldError } from './field-errors.js';
import { toast } from './toasts.js';

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function button(label, className = 'btn btn-ghost') {
  const b = element('button', className, label);
  b.type = 'button';
  return b;
}

// The dialogs open now, the newest last: it alone takes the keyboard.
const openDialogs = [];
let dialogCount = 0;

const FOCUSABLE = 'button, input, textarea, select, a[href], [tabindex]:not([tabindex="-1"])';

function focusablesIn(root) {
  return [...root.querySelectorAll(FOCUSABLE)].filter((el) => !el.disabled && el.getClientRects().length > 0);
}

// Escape answers as Cancel; Tab and Shift+Tab go round the newest dialog's
// controls and never leave it.
function onDialogKey(event) {
  const top = openDialogs.at(-1);
  if (!top) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    top.cancel();
    return;
  }
  if (event.key !== 'Tab') return;
  const items = focusablesIn(top.card);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items.at(-1);
  const at = document.activeElement;
  if (!top.card.contains(at)) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  } else if (event.shiftKey && at === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && at === last) {
    event.preventDefault();
    first.focus();
  }
}

// Focus that lands outside the newest dialog (a screen reader's cursor, a
// tab switch focusing its heading) is brought back to where it was in it.
function onFocusIn(event) {
  const top = openDialogs.at(-1);
  if (!top) return;
  if (top.modal.contains(event.target)) {
    top.lastFocus = event.target;
    return;
  }
  const back = top.lastFocus && top.modal.contains(top.lastFocus) ? top.lastFocus : focusablesIn(top.card)[0];
  (back ?? top.card).focus();
}

let keysInstalled = false;
function installDialogKeys() {
  if (keysInstalled) return;
  keysInstalled = true;
  document.addEventListener('keydown', onDialogKey, true);
  document.addEventListener('focusin', onFocusIn, true);
}

// A dialog: a `.modal` with one card, appended to the body, removed on close.
// Its `cancel` is what Escape does (closing, unless the caller sets another).
// `name` marks the element whose text names the dialog (or, with
// "describedby", describes it). Focus goes back to where it was when the
// dialog opened.
function dialog(width) {
  installDialogKeys();
  dialogCount += 1;
  const modal = element('div', 'modal dialog-modal');
  modal.setAttribute('role', 'dialog');
  modal.setAttribute('aria-modal', 'true');
  const card = element('div', 'card modal-card');
  card.style.width = `${width}px`;
  card.tabIndex = -1;
  modal.appendChild(card);
  document.body.appendChild(modal);
  const opener = document.activeElement;
  const d = { modal, card };
  openDialogs.push(d);
  d.close = () => {
    const at = openDialogs.indexOf(d);
    if (at < 0) return;
    const wasTop = at === openDialogs.length - 1;
    openDialogs.splice(at, 1);
    modal.remove();
    if (wasTop && opener && opener !== document.body && opener.isConnected && typeof opener.focus === 'function') opener.focus();
  };
  d.cancel = d.close;
  d.name = (el, relation = 'labelledby') => {
    if (!el.id) el.id = `dialog-${dialogCount}-${relation === 'labelledby' ? 'title' : 'text'}`;
    modal.setAttribute(`aria-${relation}`, el.id);
    return el;
  };
  return d;
}

// The notice that replaces the browser's alert: never blocks.
export function alert(message) {
  const d = dialog(420);
  const { card, close } = d;
  const head = element('div', 'card-title-row');
  head.appendChild(d.name(element('h3', '', 'Notice')));
  const x = button('✕', 'btn btn-ghost btn-small');
  x.setAttribute('aria-label', 'Close');
  head.appendChild(x);
  card.appendChild(head);
  card.appendChild(d.name(element('p', 'dialog-message', String(message ?? '')), 'describedby'));
  const ok = button('OK', 'btn btn-primary');
  card.appendChild(ok);
  x.addEventListener('click', close);
  ok.addEventListener('click', close);
  ok.focus();
}

// Resolves with the typed text (possibly empty), or undefined when cancelled.
// `message` explains what to type; `check` (optional) looks at the text when
// Confirm is pressed and answers an error to show beside the field, which
// keeps the dialog open, or nothing to take it.
export function openModal({ title = '', placeholder = '', type = 'text', message = '', value = '', confirmLabel = 'Confirm', check = null } = {}) {
  return new Promise((resolve) => {
    const d = dialog(message ? 420 : 340);
    const { card, close } = d;
    const heading = card.appendChild(element('h3', '', title));
    if (message) card.appendChild(d.name(element('p', 'dialog-message', message), 'describedby'));
    const input = element('input');
    input.type = type;
    input.placeholder = placeholder;
    input.value = value;
    input.id = `dialog-${dialogCount}-input`;
    // Named by its title, or by the placeholder's words when it has none.
    if (title) {
      input.setAttribute('aria-labelledby', d.name(heading).id);
    } else if (placeholder) {
      d.modal.setAttribute('aria-label', placeholder);
      input.setAttribute('aria-label', placeholder);
    }
    card.appendChild(input);
    const row = element('div', 'button-row');
    const confirm = button(confirmLabel, 'btn btn-primary');
    const cancelButton = button('Cancel');
    row.append(confirm, cancelButton);
    card.appendChild(row);
    d.cancel = () => { close(); resolve(undefined); };
    let checking = false;
    confirm.addEventListener('click', async () => {
      if (checking) return;
      if (check) {
        checking = true;
        confirm.disabled = true;
        let problem;
        try {
          problem = await check(input.value);
        } finally {
          checking = false;
          confirm.disabled = false;
        }
        if (problem) {
          showFieldError(input, problem);
          input.focus();
          return;
        }
      }
      close();
      resolve(input.value);
    });
    cancelButton.addEventListener('click', d.cancel);
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); confirm.click(); }
    });
    input.focus();
  });
}

// A question with a named answer: resolves true for it, false for Cancel.
// `details` (optional): [label, value] lines shown under the message, each
// value in full (an address wraps, it is never cut).
export function askChoice({ title = '', message = '', details = [], confirmLabel = 'Confirm' } = {}) {
  return new Promise((resolve) => {
    const d = dialog(440);
    const { card, close } = d;
    if (title) card.appendChild(d.name(element('h3', '', title)));
    card.appendChild(d.name(element('p', 'dialog-message', String(message ?? '')), title ? 'describedby' : 'labelledby'));
    if (details.length > 0) {
      const list = element('dl', 'dialog-details');
      for (const [label, value] of details) list.append(element('dt', '', String(label)), element('dd', '', String(value)));
      card.appendChild(list);
    }
    const row = element('div', 'button-row');
    const yes = button(confirmLabel, 'btn btn-primary');
    const no = button('Cancel');
    row.append(yes, no);
    card.appendChild(row);
    d.cancel = () => { close(); resolve(false); };
    yes.addEventListener('click', () => { close(); resolve(true); });
    no.addEventListener('click', d.cancel);
    yes.focus();
  });
}

export function showSecretDialog(title, value) {
  return new Promise((resolve) => {
    const d = dialog(520);
    const { card, close } = d;
    const head = element('div', 'card-title-row');
    const heading = d.name(element('h3', '', title));
    head.appendChild(heading);
    const closeBtn = button('Close', 'btn btn-ghost btn-small');
    head.appendChild(closeBtn);
    card.appendChild(head);
    card.appendChild(d.name(element('p', 'warning', 'Store this securely. Anyone with this phrase can access your wallet.'), 'describedby'));
    const area = element('textarea', 'secret-area');
    area.readOnly = true;
    area.value = String(value ?? '');
    area.setAttribute('aria-labelledby', heading.id);
    card.appendChild(area);
    const row = element('div', 'button-row');
    const copy = button('Copy');
    const doneBtn = button('Done', 'btn btn-primary');
    row.append(copy, doneBtn);
    card.appendChild(row);
    copy.addEventListener('click', async () => {
      if (await copyText(area.value)) toast('Recovery phrase copied', 'success');
      else toast('Unable to copy recovery phrase', 'error');
    });
    const finish = () => { close(); resolve(); };
    d.cancel = finish;
    closeBtn.addEventListener('click', finish);
    doneBtn.addEventListener('click', finish);
    area.focus();
  });
}

export function uiConfirm(message, onYes) {
  const d = dialog(400);
  const { card, close } = d;
  card.appendChild(d.name(element('p', 'dialog-message', String(message ?? ''))));
  const row = element('div', 'button-row');
  const yes = button('Confirm', 'btn btn-primary');
  const no = button('Cancel');
  row.append(yes, no);
  card.appendChild(row);
  yes.addEventListener('click', () => {
    close();
    if (typeof onYes === 'function') onYes();
  });
  no.addEventListener('click', close);
  // The answer that changes nothing has the focus.
  no.focus();
}

registerFeature({ facilities: { alert, askChoice, openModal, showSecretDialog, uiConfirm } });
