// Errors that belong to a field, in Chromium through the real bridge: each
// refused value is named beside its field (the toast or notice the form
// gives stays as it was), and typing in the field takes the error away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

let f, page;
before(async () => {
  f = await pageFixture({ network: true, open: 'dashboard' });
  page = f.page;
});
after(() => f?.stop());

// Typed as a person types: the value, then the input event (some fields sit
// in folded sections).
const typeInto = (id, value) => page.evaluate(([field, v]) => {
  const input = document.getElementById(field);
  input.value = v;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}, [id, value]);

// A tab shown once the switch before it has finished (a switch under way
// takes no other).
async function showTab(id) {
  await page.waitForFunction(() => !document.body.classList.contains('tab-switching'));
  await page.evaluate((t) => window.showTab(t), id);
  await page.waitForFunction((t) => document.getElementById(t).classList.contains('active'), id);
}

const besideField = (id) => page.evaluate((field) => document.getElementById(`${field}Error`)?.textContent ?? null, id);

async function closeNotice(text) {
  await page.waitForSelector('.dialog-modal');
  assert.equal(await page.$eval('.dialog-modal p', (p) => p.textContent), text);
  await page.click('.dialog-modal button:has-text("OK")');
}

test('the send form, the stake fields and the API endpoint name what is wrong beside the field', async () => {
  const balance = await page.evaluate(() => window.state.balance);
  const cases = [
    // tab, what is typed where, the action, the field, the error beside it, the form's own feedback
    ['wallet', { sendAddress: 'abc', sendAmount: '1' }, 'sendVELT()', 'sendAddress',
      'Recipient: enter a wallet address of at least 8 characters', ['toast', 'Enter a valid recipient address']],
    ['wallet', { sendAddress: 'VELT1234567890', sendAmount: '' }, 'sendVELT()', 'sendAmount',
      'Amount: enter an amount of VELT above 0', ['toast', 'Enter a valid amount']],
    ['wallet', { sendAddress: 'VELT1234567890', sendAmount: '2e12' }, 'sendVELT()', 'sendAmount',
      'Amount: at most 1,000,000,000,000 VELT', ['toast', 'Enter a valid amount']],
    ['node', { genesisStakeInput: '0.05' }, 'stakeGenesisNode()', 'genesisStakeInput',
      'Stake: enter at least 0.1 VELT', ['toast', 'Minimum stake is 0.1 VELT']],
    ['node', { networkTestStakeInput: String(balance + 1) }, 'stakeNetworkTestNode()', 'networkTestStakeInput',
      `Stake: more than your balance of ${balance.toFixed(2)} VELT`, ['toast', 'Insufficient balance']],
    ['node', { veltclickStake: '0.01' }, 'startVeltClick()', 'veltclickStake',
      'Stake: enter at least 0.1 VELT', ['notice', 'Minimum stake is 0.1 VELT']],
    ['settings', { apiBaseInput: 'ftp://example.test' }, 'saveApiBase()', 'apiBaseInput',
      'The API endpoint must be a full http:// or https:// address', ['toast', 'The API endpoint must be a full http:// or https:// address']],
  ];
  for (const [tab, typed, action, field, error, [kind, feedback]] of cases) {
    await showTab(tab);
    // The preferences are built when first opened.
    if (tab === 'settings') await page.evaluate(() => document.getElementById('apiBaseInput') || window.toggleSection('preferences'));
    for (const [id, value] of Object.entries(typed)) await typeInto(id, value);
    await page.evaluate((a) => { window.eval(a); }, action);
    if (kind === 'toast') await waitForToast(page, feedback);
    else await closeNotice(feedback);
    assert.equal(await besideField(field), error, action);
    assert.equal(await page.getAttribute(`#${field}`, 'aria-invalid'), 'true');
    await typeInto(field, '1');
    assert.equal(await besideField(field), null, 'typing takes it away');
  }
});

test('the referral box: an empty Activate says what is missing, and a code that names no wallet is unknown', async () => {
  await showTab('referral');
  const box = '#referral .refActivationBox';
  const input = await page.$eval(`${box} .refActivateInput`, (i) => i.id);
  const cases = [
    ['', 'Referral code: enter the code or the link you were given', 'Enter a valid referral code'],
    ['ab!', 'Referral code: this is not a valid referral code', 'Referral code is invalid'],
    ['NOBODY1', 'Unknown referral code', 'Referral code is invalid'],
  ];
  for (const [typed, error, toastText] of cases) {
    await page.fill(`#${input}`, typed);
    await page.click(`${box} .refActivateBtn`);
    // The error shows once the answer is in (the toast may stand from the case before).
    await page.waitForFunction(([id, text]) => document.getElementById(`${id}Error`)?.textContent === text, [input, error]);
    await waitForToast(page, toastText);
  }
  // Its error sits below the row of field and button, not inside it.
  assert.equal(await page.$eval(`#${input}Error`, (e) => e.previousElementSibling.classList.contains('inline-row')), true);
});
