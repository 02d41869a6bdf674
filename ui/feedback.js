// How the dashboard tells the participant what happened: toasts, the notice,
// input, secret and confirmation dialogs, clipboard copy, outside links and
// the one report for unexpected failures. Every text is set as text, never
// as markup.
import { localTime } from './format.js';
import { pageBridge } from './host.js';

export function toast(message, type = 'info', timeout = 3000) {
  const el = document.createElement('div');
  el.className = `toast ${type}`;
  el.textContent = String(message);
  // Stack above the toasts still showing.
  const showing = document.querySelectorAll('.toast').length;
  el.style.bottom = `${20 + showing * 58}px`;
  document.body.appendChild(el);
  setTimeout(() => {
    el.style.opacity = '0';
    setTimeout(() => el.remove(), 300);
  }, timeout);
  return el;
}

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

// A dialog: a `.modal` with one card, appended to the body, removed on close.
function dialog(width) {
  const modal = element('div', 'modal dialog-modal');
  const card = element('div', 'card modal-card');
  card.style.width = `${width}px`;
  modal.appendChild(card);
  document.body.appendChild(modal);
  return { modal, card, close: () => modal.remove() };
}

// The notice that replaces the browser's alert: never blocks.
export function alert(message) {
  const { card, close } = dialog(420);
  const head = element('div', 'card-title-row');
  head.appendChild(element('h3', '', 'Notice'));
  const x = button('✕', 'btn btn-ghost btn-small');
  head.appendChild(x);
  card.appendChild(head);
  card.appendChild(element('p', 'dialog-message', String(message ?? '')));
  const ok = button('OK', 'btn btn-primary');
  card.appendChild(ok);
  x.addEventListener('click', close);
  ok.addEventListener('click', close);
  ok.focus();
}

// Resolves with the typed text (possibly empty), or undefined when cancelled.
export function openModal({ title = '', placeholder = '', type = 'text' } = {}) {
  return new Promise((resolve) => {
    const { card, close } = dialog(340);
    card.appendChild(element('h3', '', title));
    const input = element('input');
    input.type = type;
    input.placeholder = placeholder;
    card.appendChild(input);
    const row = element('div', 'button-row');
    const confirm = button('Confirm', 'btn btn-primary');
    const cancel = button('Cancel');
    row.append(confirm, cancel);
    card.appendChild(row);
    confirm.addEventListener('click', () => { close(); resolve(input.value); });
    cancel.addEventListener('click', () => { close(); resolve(undefined); });
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); confirm.click(); }
    });
    input.focus();
  });
}

export function showSecretDialog(title, value) {
  return new Promise((resolve) => {
    const { card, close } = dialog(520);
    const head = element('div', 'card-title-row');
    head.appendChild(element('h3', '', title));
    const closeBtn = button('Close', 'btn btn-ghost btn-small');
    head.appendChild(closeBtn);
    card.appendChild(head);
    card.appendChild(element('p', 'warning', 'Store this securely. Anyone with this phrase can access your wallet.'));
    const area = element('textarea', 'secret-area');
    area.readOnly = true;
    area.value = String(value ?? '');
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
    closeBtn.addEventListener('click', finish);
    doneBtn.addEventListener('click', finish);
  });
}

export function uiConfirm(message, onYes) {
  const { card, close } = dialog(400);
  card.appendChild(element('p', 'dialog-message', String(message ?? '')));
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
}

export async function copyText(value) {
  const text = String(value ?? '');
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (err) {
      // fall through to the copy command
    }
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.style.cssText = 'position:fixed;top:0;left:0;opacity:0;pointer-events:none;';
  document.body.appendChild(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch (err) {
    copied = false;
  }
  area.remove();
  return copied;
}

export async function openExternal(url) {
  const bridge = pageBridge();
  if (bridge && bridge.opener && typeof bridge.opener.openUrl === 'function') {
    try {
      await bridge.opener.openUrl(url);
      return;
    } catch (err) {
      console.error('The host could not open the link', err);
    }
  }
  try {
    const link = document.createElement('a');
    link.href = url;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return;
  } catch (err) {
    // next way
  }
  try {
    if (window.open(url, '_blank', 'noopener,noreferrer')) return;
  } catch (err) {
    // reported below
  }
  toast('Unable to open external link from the desktop app', 'error');
  throw new Error('EXTERNAL_OPEN_FAILED');
}

export function appendLogLine(line) {
  const logs = document.getElementById('logs');
  if (!logs) return;
  logs.appendChild(document.createTextNode(`\n${line}`));
  logs.scrollTop = logs.scrollHeight;
}

export function reportUiError(context, error) {
  const detail = (error && error.message) || error || 'Unknown error';
  const message = `${context}: ${detail}`;
  console.error(message, error);
  appendLogLine(`[${localTime()}] ERROR ${message}`);
  toast(message, 'error');
}

export function installGlobalErrorReport() {
  window.addEventListener('error', (e) => reportUiError('Runtime', e.error || e.message));
  window.addEventListener('unhandledrejection', (e) => reportUiError('Promise', e.reason));
}
