// Referrals on the page: the activation boxes (the Referral tab's and the
// onboarding gate's, one design), the own code and link, the activity list
// and status line, copying the link, and a code arriving with the page's address.
import { errorCode } from '../webapi/api.js';
import { whenContentLoaded } from '../core/content-loaded.js';
import { deployment } from '../deployment.js';
import { registerFeature } from '../core/features.js';
import { copyText } from '../view/clipboard.js';
import { toast } from '../view/toasts.js';
import { addBackendSync } from '../webapi/ledger.js';
import { buildReferralLink as linkFor, isSelfReferral, parseReferralInput } from './referral-codes.js';
import { ReferralActivation, syncReferralStatus } from './referral-remote.js';
import {
  findReferrer, incomingCode, isActivated, ownReferralCode, readMembers, readPendingActivation, recordReferrer,
  setIncomingCode, usedCode,
} from './referral-store.js';
import { render } from '../view/render.js';
import { state } from '../core/state.js';
import { setText } from '../view/dom-write.js';
import { showFieldError } from '../view/field-errors.js';

const ACTIVATED_TEXT = 'Referral Activated';
const byId = (id) => document.getElementById(id);
const text = (value) => (typeof value === 'string' ? value : '');

export const getReferralCode = () => ownReferralCode(state.address);

// The landing page is a setting; without one the product site stands in.
const landingPage = () => deployment.referral?.landingPage || `${deployment.productSite}/`;

export function buildReferralLink(code = getReferralCode(), address = state.address) {
  return linkFor(landingPage(), code, address);
}

// --- the activation boxes -------------------------------------------------------

function element(tag, className, content) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (content !== undefined) el.textContent = content;
  return el;
}

function previewLine(label, valueClass) {
  const row = element('div', 'summary-row');
  row.append(element('span', '', label), element('strong', `${valueClass} mono`));
  return row;
}

let inputsMade = 0;

// Fills a box that holds no input yet with the input, the Activate button,
// the preview and the badge.
function fillBox(box) {
  if (box.querySelector('.refActivateInput')) return;
  const row = element('div', 'inline-row');
  const input = element('input', 'refActivateInput');
  // Numbered so an error shown beside it is its own.
  input.id = `refActivateInput${++inputsMade}`;
  input.type = 'text';
  input.placeholder = 'Enter referral code';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('aria-label', 'Enter referral code, or paste a referral link');
  const button = element('button', 'btn btn-primary refActivateBtn', 'Activate');
  button.type = 'button';
  button.setAttribute('onclick', 'activateReferral(this)');
  row.append(input, button);
  const preview = element('div', 'refPreview hidden');
  preview.setAttribute('aria-live', 'polite');
  preview.append(previewLine('Detected code:', 'refPreviewCode'), previewLine('Linked to wallet:', 'refPreviewWallet'));
  const badge = element('span', 'pill refActivatedBadge hidden', 'Activated');
  box.append(row, preview, badge);
}

function boxes() {
  const all = [...document.querySelectorAll('.refActivationBox')];
  all.forEach(fillBox);
  return all;
}

const partsOf = (box) => ({
  input: box.querySelector('.refActivateInput'),
  button: box.querySelector('.refActivateBtn'),
  preview: box.querySelector('.refPreview'),
  badge: box.querySelector('.refActivatedBadge'),
});

// What an input names, the wallet it resolves to and whether that is the
// user's own. Finding its directory record may record a code and wallet
// given together.
function resolve(input) {
  const parsed = parseReferralInput(input);
  const record = findReferrer(input);
  const wallet = parsed.wallet || text(record?.wallet);
  const self = isSelfReferral({ code: parsed.code, wallet }, { ownAddress: state.address, ownCode: getReferralCode() });
  return { parsed, wallet, self };
}

// Once activated, the badge says all: the preview stays hidden.
export function updateReferralPreview(box, input) {
  const { preview } = partsOf(box);
  if (!preview) return;
  const { parsed, wallet, self } = resolve(input);
  preview.classList.toggle('hidden', (!parsed.code && !parsed.wallet) || isActivated());
  preview.classList.toggle('danger', self);
  preview.querySelector('.refPreviewCode').textContent = parsed.code || '-';
  preview.querySelector('.refPreviewWallet').textContent = self
    ? 'This is your own referral link/code'
    : wallet || 'No wallet detected';
}

export function updateReferralUI() {
  const activated = isActivated();
  for (const box of boxes()) {
    const { input, button, badge } = partsOf(box);
    if (activated) {
      input.value = ACTIVATED_TEXT;
      input.disabled = true;
      button.disabled = true;
      badge.classList.remove('hidden');
      partsOf(box).preview.classList.add('hidden');
    } else {
      // A box that said "activated" before the server took it back starts empty.
      if (input.value === ACTIVATED_TEXT) input.value = '';
      if (!input.value) input.value = incomingCode();
      input.disabled = false;
      button.disabled = false;
      badge.classList.add('hidden');
    }
  }
  renderReferralList();
}

// --- activating -------------------------------------------------------------------

const FAILURE_TOASTS = {
  SELF_REFERRAL: 'You cannot activate your own referral code',
  INVALID_REFERRAL_CODE: 'Referral code is invalid',
  REFERRAL_INPUT_REQUIRED: 'Referral code is required',
  REFERRAL_WALLET_REQUIRED: 'Unlock wallet before activating a referral code',
  API_UNREACHABLE: 'Referral server is unreachable. Paste the full referral link so the app can resolve the wallet locally.',
  API_DISABLED: 'Referral activation requires the live backend',
};

export function failureToast(code) {
  if (Object.hasOwn(FAILURE_TOASTS, code)) return FAILURE_TOASTS[code];
  if (String(code).startsWith('DB_')) return 'Referral server is temporarily unavailable';
  return 'Unable to activate referral with server';
}

let activating = false;

export async function activateReferral(button) {
  const box = button?.closest?.('.refActivationBox') ?? boxes()[0];
  if (!box || activating) return;
  const { input } = partsOf(box);
  const entered = String(input.value ?? '').trim();
  const { parsed, self } = resolve(entered);
  if (parsed.code && parsed.wallet) recordReferrer(parsed.code, parsed.wallet);
  const fieldError = (text) => showFieldError(input, text, { after: input.parentElement });
  if (!parsed.code) {
    fieldError(entered === '' ? 'Referral code: enter the code or the link you were given' : 'Referral code: this is not a referral code or link');
    return toast('Enter a valid referral code', 'error');
  }
  if (self) {
    fieldError('Referral code: this is your own code');
    toast('You cannot activate your own referral code', 'error');
    updateReferralPreview(box, entered);
    return undefined;
  }
  if (!state.address) return toast('Unlock wallet before activating referral', 'error');
  if (isActivated()) return toast('Referral already activated', 'info');
  activating = true;
  let result;
  try {
    result = await ReferralActivation.activate(entered || parsed.code);
  } catch (err) {
    console.error('Referral activation failed', err);
    const code = errorCode(err);
    // A code the server knows no wallet for is unknown, whatever the answer's wording.
    if (err?.status === 404 && code === 'INVALID_REFERRAL_CODE') fieldError('Unknown referral code');
    else if (code === 'INVALID_REFERRAL_CODE') fieldError('Referral code: this is not a valid referral code');
    return toast(failureToast(code), 'error');
  } finally {
    activating = false;
  }
  render();
  updateReferralUI();
  input.value = usedCode() || parsed.code.toUpperCase();
  updateReferralPreview(box, input.value);
  partsOf(box).button.disabled = true;
  toast(result?.offline ? 'Referral activated locally. Backend sync will happen automatically.' : 'Referral activated successfully', 'success');
  return undefined;
}

// --- the list, the status line, the code and the link ---------------------------------

function activityDate(activatedAt) {
  return typeof activatedAt === 'number' && Number.isFinite(activatedAt) ? new Date(activatedAt).toLocaleDateString() : 'pending';
}

function activityLines() {
  const lines = [];
  if (isActivated() && usedCode()) lines.push(`Activated referral code: ${usedCode()}`);
  const pending = readPendingActivation();
  if (pending) lines.push(`Pending backend sync: ${text(pending.code)}`);
  for (const entry of readMembers()) {
    const wallet = text(entry?.wallet);
    if (!wallet) continue;
    const code = text(entry.code);
    lines.push(`Used by ${wallet}${code ? ` with ${code}` : ''} on ${activityDate(entry.activatedAt)}`);
  }
  return lines.length ? lines : ['No referral activity synced yet.'];
}

function statusLine() {
  const pending = readPendingActivation();
  if (pending) return `Referral active locally with code ${text(pending.code)}. Waiting to sync with backend.`;
  if (isActivated()) return `Referral active with code ${usedCode()}`;
  return 'Activate a referral code to unlock referral rewards.';
}

export function renderReferralList() {
  const list = byId('refList');
  if (list) {
    const lines = activityLines();
    const shown = [...list.children].map((li) => li.textContent);
    if (shown.join('\n') !== lines.join('\n')) {
      list.replaceChildren(...lines.map((line) => element('li', '', line)));
    }
  }
  setText(byId('refMeta'), statusLine());
}

function renderCodes() {
  const code = getReferralCode();
  setText(byId('refCode'), code || '—');
  const link = byId('refLink');
  const value = code ? buildReferralLink(code, state.address) : '';
  if (link && link.value !== value) link.value = value;
}

export async function copyRef() {
  const field = byId('refLink');
  const link = String(field?.value ?? '');
  if (!link) return;
  if (await copyText(link)) toast('Referral link copied', 'success');
  else toast('Unable to copy referral link', 'error');
}

// --- the sync and a code that came with the page's address ---------------------------

export async function syncReferralFromBackend() {
  await syncReferralStatus();
  updateReferralUI();
  render();
}

export function applyReferral(search = window.location.search) {
  const value = new URLSearchParams(search).get('ref');
  const code = String(value ?? '').trim().toUpperCase();
  if (!code || isActivated()) return;
  if (state.address && code === getReferralCode()) return;
  setIncomingCode(code);
  for (const box of boxes()) {
    const { input } = partsOf(box);
    if (input && !input.value) input.value = code;
  }
}

// Typing refreshes a box's preview and Enter presses its Activate button;
// each preview is drawn once now.
function installBoxes() {
  for (const box of boxes()) {
    const { input, button } = partsOf(box);
    if (input.dataset.referralInput) continue;
    input.dataset.referralInput = 'installed';
    input.addEventListener('input', () => updateReferralPreview(box, input.value));
    input.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      button.click();
    });
    updateReferralPreview(box, input.value);
  }
}

whenContentLoaded(installBoxes);
addBackendSync(syncReferralFromBackend);

registerFeature({
  actions: { activateReferral, copyRef },
  facilities: {
    getReferralCode, buildReferralLink, updateReferralUI, updateReferralPreview, renderReferralList,
    syncReferralFromBackend, applyReferral, ReferralActivation,
  },
  hooks: {
    'render:referral-codes': renderCodes,
    'render:feeds': renderReferralList,
    'dashboard:background': updateReferralUI,
    'onboarding:start': updateReferralUI,
  },
});
