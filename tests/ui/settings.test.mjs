// The Settings tab in Chromium through the real bridge (desktop mode): the
// sections built once, the profile, the wallet's export, restore and PIN
// change with the host's wallet commands, the account export file,
// deactivation, and every action the dispatcher knows reaching a handler.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { actionsWithoutHandler, clearToasts, openTab, recordHostCommands, stateOf, waitForLogMessage } from './node_pages.mjs';
import { screenshotDir, throughEntry, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const SECTIONS = ['profile', 'security', 'walletSettings', 'preferences', 'danger'];
const PHRASE = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';

async function openSection(page, id) {
  await openTab(page, 'settings');
  if (await page.$eval(`#${id}`, (s) => s.classList.contains('hidden'))) await page.click(`button[aria-controls="${id}"]`);
}

// Answers the prompts the page opens next, in order; `undefined` cancels.
async function answerPrompts(page, answers) {
  for (const answer of answers) {
    const dialog = page.locator('.dialog-modal').last();
    await dialog.locator('input').waitFor();
    if (answer === undefined) {
      await dialog.locator('button:has-text("Cancel")').click();
    } else {
      await dialog.locator('input').fill(answer);
      await dialog.locator('button:has-text("Confirm")').click();
    }
  }
}

const confirmDialog = (page) => page.locator('.dialog-modal:has(p.dialog-message)').last();

async function unlockWith(page, pin) {
  await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
  await page.click('#pinPad .pin-box >> nth=0');
  await page.keyboard.type(pin);
}

describe('settings', () => {
  let session, ui;
  before(async () => {
    session = await pageFixture({ open: 'dashboard' });
    ({ ui } = session);
  });
  after(() => session?.stop());

  test('every action the dispatcher knows reaches a handler of its own', async () => {
    assert.deepEqual(await actionsWithoutHandler(ui.page), []);
  });

  test('each section is built when first opened and then kept; the profile is saved as typed, the avatar too', async () => {
    const { page } = ui;
    await openTab(page, 'settings');
    assert.deepEqual(await page.$$eval('.settings-section', (all) => all.map((s) => [s.id, s.classList.contains('hidden'), s.children.length])),
      SECTIONS.map((id) => [id, true, 0]));

    await openSection(page, 'profile');
    assert.deepEqual(await page.$$eval('#profile input, #profile textarea', (all) => all.map((f) => [f.id, f.placeholder, f.value])), [
      ['p_username', 'Username', ''], ['p_email', 'Email', ''], ['p_avatar', 'Avatar URL', ''], ['p_bio', 'Bio', ''],
      ['p_social', 'Social links (comma separated)', ''], ['p_interests', 'Interests', ''],
    ]);
    const typed = { username: '<b>ann</b>', email: 'ann@example.org', avatar: 'javascript:alert(1)', bio: 'line one\n<img src=x onerror=alert(1)>', social: 'https://x.example/ann, https://y.example/ann', interests: 'storage' };
    for (const [field, value] of Object.entries(typed)) await page.fill(`#p_${field}`, value);
    // Closed and opened again: the same fields, the typed text still there.
    await page.click('button[aria-controls="profile"]');
    await page.click('button[aria-controls="profile"]');
    assert.equal(await page.inputValue('#p_username'), '<b>ann</b>');
    assert.equal(await page.getAttribute('button[aria-controls="profile"]', 'aria-expanded'), 'true');

    // The avatar is stored as typed and shown nowhere: any text is taken.
    await clearToasts(page);
    await page.click('#profile button:has-text("Save Profile")');
    await page.waitForSelector('.dialog-modal:has-text("Profile saved")');
    await clearToasts(page);
    assert.deepEqual(JSON.parse(await page.evaluate(() => pageStore.getItem('settings'))), {
      profile: typed,
      preferences: { notifications: true, theme: 'dark' },
    });
    assert.equal(await page.$$eval('#profile b, #profile img', (found) => found.length), 0, 'typed markup stays text');

    for (const id of SECTIONS.slice(1)) await openSection(page, id);
    const labels = (id) => page.$$eval(`#${id} button`, (all) => all.map((b) => b.textContent));
    assert.deepEqual(await labels('security'), ['Set / Change PIN', 'Export Wallet', 'Backup Wallet', 'Restore Wallet', 'Logout Sessions']);
    assert.deepEqual(await labels('walletSettings'), ['Export Recovery Backup', 'Import Wallet', 'Switch Network']);
    assert.deepEqual(await labels('preferences'), ['Save API Endpoint', 'Reset to Default']);
    assert.deepEqual(await labels('danger'), ['Export Account Data', 'Deactivate Account']);
    const { address } = await stateOf(page, 'address');
    assert.equal(await page.textContent('#walletSettings .settings-address'), address);
    assert.deepEqual(await page.$eval('#apiBaseInput', (i) => [i.placeholder, i.value]), ['http://127.0.0.1:9', 'http://127.0.0.1:9']);

    await clearToasts(page);
    await page.click('#preferences label:has-text("Enable Notifications")');
    await waitForToast(page, 'Notifications Disabled');
    assert.equal(await page.isChecked('#notifToggle'), false);
    assert.equal(JSON.parse(await page.evaluate(() => pageStore.getItem('settings'))).preferences.notifications, false);
    await page.click('#notifToggle');
    await waitForToast(page, 'Notifications Enabled');
    assert.equal(JSON.parse(await page.evaluate(() => pageStore.getItem('settings'))).preferences.notifications, true);

    // Endpoints that are no full http(s) address are refused and nothing is stored.
    for (const [typedEndpoint, message] of [['', 'Enter a valid API URL'], ['api.example', 'The API endpoint must be a full http:// or https:// address'], ['ftp://api.example', 'The API endpoint must be a full http:// or https:// address']]) {
      await clearToasts(page);
      await page.fill('#apiBaseInput', typedEndpoint);
      await page.click('#preferences button:has-text("Save API Endpoint")');
      await waitForToast(page, message);
    }
    assert.equal(await page.evaluate(() => pageStore.getItem('api_base::testnet')), null);

    fs.mkdirSync(screenshotDir, { recursive: true });
    await page.fill('#apiBaseInput', 'http://127.0.0.1:9');
    await clearToasts(page);
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await openTab(page, 'settings');
      await page.screenshot({ path: path.join(screenshotDir, `settings-tab-${width}x${height}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  test('in desktop mode export offers the encrypted keystore instead of a phrase; the PIN changes through the host: the new PIN unlocks, the old does not', async () => {
    const { page } = ui;
    const sent = recordHostCommands(page);
    const walletCommands = () => sent.filter((c) => c.cmd.startsWith('wallet_')).map((c) => [c.cmd, c.args]);
    await openSection(page, 'security');

    // Export: the host keeps no phrase, which is said before any PIN; the
    // encrypted keystore is offered instead. Cancel sends nothing.
    await clearToasts(page);
    await page.click('#security button:has-text("Export Wallet")');
    const offer = page.locator('.dialog-modal').last();
    assert.match(await offer.locator('.dialog-message').textContent(), /^Your recovery phrase was shown once, when this wallet was created\./);
    assert.equal(await offer.locator('input').count(), 0, 'no PIN is asked yet');
    await offer.locator('button:text-is("Cancel")').click();
    assert.deepEqual(walletCommands(), []);

    // A wrong PIN stops at the first step: no file is asked for.
    const startBackup = async (pin) => {
      await clearToasts(page);
      await page.click('#security button:has-text("Backup Wallet")');
      await page.locator('.dialog-modal button:text-is("Save encrypted keystore backup")').click();
      await answerPrompts(page, [pin]);
    };
    await startBackup('000000');
    await waitForToast(page, 'Wrong PIN');
    assert.equal(await page.locator('.dialog-modal').count(), 0);

    // The bridge has no save dialog: the path is typed, checked by the host
    // beside the field, and the file is the keystore, readable by its owner only.
    await startBackup('123456');
    const where = page.locator('.dialog-modal').last();
    assert.equal(await where.locator('input').inputValue(), '~/veltrane-keystore-backup.json');
    const outFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-backup-'));
    for (const [typed, error] of [
      ['backup.json', 'Backup file: enter its full path, starting with / or ~/'],
      [path.join(outFolder, 'missing', 'backup.json'), 'Backup file: its folder does not exist'],
    ]) {
      await where.locator('input').fill(typed);
      await where.locator('button:has-text("Save Backup")').click();
      await where.locator('.field-error').waitFor();
      assert.equal(await where.locator('.field-error').textContent(), error, typed);
    }
    const target = path.join(outFolder, 'velt backup.json');
    await where.locator('input').fill(target);
    await where.locator('button:has-text("Save Backup")').click();
    await waitForToast(page, `Keystore backup saved to ${target}`);
    const keystore = path.join(session.pages.dataHome, 'veltrane', 'node', 'data', 'wallet.json');
    assert.equal(fs.readFileSync(target, 'utf8'), fs.readFileSync(keystore, 'utf8'));
    assert.equal(fs.statSync(target).mode & 0o777, 0o600);
    fs.rmSync(outFolder, { recursive: true, force: true });
    sent.length = 0;

    const change = async (answers, toastText) => {
      await clearToasts(page);
      await page.click('#security button:has-text("Set / Change PIN")');
      await answerPrompts(page, answers);
      if (toastText) await waitForToast(page, toastText);
    };
    // A wrong current PIN is said at once, before a new one is asked.
    await change(['000000'], 'Wrong PIN');
    await change(['12345'], 'Wrong PIN');
    assert.deepEqual(walletCommands(), [['wallet_load', { pin: '000000' }]], 'a PIN that is no PIN is not tried');
    assert.equal(await page.locator('.dialog-modal').count(), 0, 'no second prompt');
    const cases = [
      // answers after the current PIN, what is said
      [[undefined], null],
      [['12345'], 'PIN must be exactly 6 digits'],
      [['12a456'], 'PIN must be exactly 6 digits'],
      [['246810', '246801'], 'PIN mismatch'],
      [['123456', '123456'], 'The new PIN is the same as the current one'],
    ];
    for (const [answers, said] of cases) await change(['123456', ...answers], said);
    assert.equal(walletCommands().filter(([cmd]) => cmd === 'wallet_save').length, 0, 'nothing saved');
    // An easily guessed PIN is only taken once confirmed.
    await change(['123456', '111111', '111111']);
    await page.locator('.dialog-modal p:has-text("This PIN is easy to guess")').waitFor();
    await page.click('.dialog-modal button:has-text("Cancel")');
    assert.equal(walletCommands().filter(([cmd]) => cmd === 'wallet_save').length, 0, 'the weak PIN was declined');
    const from = walletCommands().length;
    await change(['123456', '246810', '246810'], 'PIN updated successfully');
    assert.deepEqual(walletCommands().slice(from), [['wallet_load', { pin: '123456' }], ['wallet_load', { pin: '123456' }], ['wallet_save', { pin: '246810' }]]);

    await Promise.all([page.waitForNavigation(), page.click('#security button:has-text("Logout Sessions")')]);
    await unlockWith(page, '123456');
    await waitForToast(page, 'Wrong PIN');
    await unlockWith(page, '246810');
    await throughEntry(page);

    // Back to the PIN the other tests use, easy to guess as it is: confirmed.
    await openSection(page, 'security');
    await change(['246810', '123456', '123456']);
    await page.click('.dialog-modal button:has-text("Confirm")');
    await waitForToast(page, 'PIN updated successfully');
  });

  test('restore: one word is a private key the host refuses; a phrase replaces the wallet once confirmed', async () => {
    const { page } = ui;
    const sent = recordHostCommands(page);
    const recovers = () => sent.filter((c) => c.cmd === 'wallet_recover').map((c) => c.args);
    const { address: before } = await stateOf(page, 'address');
    await openTab(page, 'wallet');

    const restore = async (secret, pin) => {
      await clearToasts(page);
      await page.click('#walletActionsCard button:has-text("Restore Wallet")');
      await answerPrompts(page, [secret, pin]);
    };
    await restore(PHRASE, '1234');
    await waitForToast(page, 'PIN must be exactly 6 digits');
    await restore(PHRASE, '123456');
    assert.match(await confirmDialog(page).locator('p').textContent(), new RegExp(`already has a wallet \\(${before}\\)`));
    await confirmDialog(page).locator('button:has-text("Cancel")').click();
    assert.deepEqual(recovers(), [], 'cancelled: the wallet stays');

    await restore('justoneword', '123456');
    await confirmDialog(page).locator('button:has-text("Confirm")').click();
    await waitForToast(page, 'Wallet restore failed');
    assert.deepEqual(recovers(), [{ mnemonicPhrase: 'justoneword', pin: '123456' }]);
    assert.equal((await stateOf(page, 'address')).address, before);

    await restore(`  ${PHRASE}  `, '123456');
    await confirmDialog(page).locator('button:has-text("Confirm")').click();
    await waitForToast(page, 'Wallet restored successfully');
    // A wallet new to this computer is offered the tour, over the dashboard.
    await page.click('#dismissTourWelcomeBtn');
    await throughEntry(page);
    assert.deepEqual(recovers().at(-1), { mnemonicPhrase: PHRASE, pin: '123456' });
    const { address } = await stateOf(page, 'address');
    assert.notEqual(address, before);
    assert.equal(address, await page.evaluate(() => pageStore.getItem('wallet_address')));
  });

  test('the account export file holds the wallet\'s state, records and settings', async () => {
    const { page } = ui;
    const { address } = await stateOf(page, 'address');
    await page.evaluate((a) => {
      pageStore.setItem(`profile::${a}`, '{"nick":"ann"}');
      pageStore.setItem(`prefs::${a}`, '[not json');
    }, address);
    await openSection(page, 'danger');
    await clearToasts(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#danger button:has-text("Export Account Data")')]);
    await waitForToast(page, 'Account data exported');
    assert.equal(download.suggestedFilename(), `veltrane-account-${address}.json`);
    const text = fs.readFileSync(await download.path(), 'utf8');
    const exported = JSON.parse(text);
    assert.equal(text, JSON.stringify(exported, null, 2));
    assert.deepEqual(Object.keys(exported), ['address', 'balance', 'staked', 'storage', 'earned', 'claimable', 'tasks', 'profile', 'preferences', 'settings']);
    const state = await stateOf(page, 'balance', 'staked', 'storage', 'earned', 'claimable');
    assert.deepEqual({ ...exported, tasks: undefined, settings: undefined }, { address, ...state, tasks: undefined, profile: { nick: 'ann' }, preferences: {}, settings: undefined });
    assert.deepEqual(exported.tasks, JSON.parse(await page.evaluate((a) => pageStore.getItem(`tasks::${a}`) ?? '{}', address)));
    assert.equal(exported.settings.profile.username, '<b>ann</b>');
  });

  test('deactivation asks first; confirmed, it clears the page store and the same wallet opens with its PIN', async () => {
    const { page } = ui;
    const { address } = await stateOf(page, 'address');
    await page.evaluate(() => {
      pageStore.setItem('node_id', 'node_test12345');
      pageStore.setItem('ref_code', 'MINE1');
    });
    const keysBefore = await page.evaluate(() => pageStore.keys().sort());
    await openSection(page, 'danger');
    await page.click('#danger button:has-text("Deactivate Account")');
    assert.equal(await confirmDialog(page).locator('p').textContent(), 'Deactivate account permanently?');
    await confirmDialog(page).locator('button:has-text("Cancel")').click();
    assert.deepEqual(await page.evaluate(() => pageStore.keys().sort()), keysBefore, 'cancelled: nothing changes');

    await page.click('#danger button:has-text("Deactivate Account")');
    await Promise.all([page.waitForNavigation(), confirmDialog(page).locator('button:has-text("Confirm")').click()]);
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    const left = await page.evaluate(() => pageStore.keys());
    for (const key of ['node_id', 'ref_code', 'settings', 'onboarding_done', `ledger::${address}`, `tasks::${address}`, 'balance']) {
      assert.ok(!left.includes(key), `${key} is gone`);
    }
    await unlockWith(page, '123456');
    await throughEntry(page);
    assert.equal((await stateOf(page, 'address')).address, address, 'the same wallet, from the host\'s file');
  });
});

describe('settings outside the desktop host', () => {
  let session, ui;
  before(async () => {
    session = await pageFixture({ web: true, open: 'dashboard' });
    ({ ui } = session);
  });
  after(() => session?.stop());

  test('the phrase is exported, the PIN changed through it; deactivation clears the page store, wallet included', async () => {
    const { page } = ui;
    const { address } = await stateOf(page, 'address');
    await openSection(page, 'security');

    await clearToasts(page);
    await page.click('#security button:has-text("Export Wallet")');
    await answerPrompts(page, ['000000']);
    await waitForToast(page, 'Wallet export failed');
    await page.click('#security button:has-text("Backup Wallet")');
    await answerPrompts(page, ['123456']);
    const phrase = await page.inputValue('.dialog-modal textarea.secret-area');
    assert.equal(phrase.split(' ').length, 12);
    await page.click('.dialog-modal button:has-text("Done")');
    await waitForToast(page, 'Recovery phrase ready');
    await waitForLogMessage(page, 'Recovery phrase export opened');

    await clearToasts(page);
    await page.click('#security button:has-text("Set / Change PIN")');
    await answerPrompts(page, ['123456', '246810', '246810']);
    await waitForToast(page, 'PIN updated successfully');

    await page.reload();
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    await unlockWith(page, '123456');
    await waitForToast(page, 'Wrong PIN');
    await unlockWith(page, '246810');
    await throughEntry(page);
    assert.equal((await stateOf(page, 'address')).address, address);

    // Outside the desktop host the wallet lives in the page store: it goes with the rest.
    await openSection(page, 'danger');
    await page.click('#danger button:has-text("Deactivate Account")');
    await Promise.all([page.waitForNavigation(), confirmDialog(page).locator('button:has-text("Confirm")').click()]);
    await page.waitForFunction(() => document.getElementById('createAccount').style.display === 'block');
    const left = await page.evaluate(() => pageStore.keys());
    for (const key of ['settings', 'onboarding_done', `ledger::${address}`, 'balance', 'ref_code', 'wallet_browser_secret', 'wallet_mnemonic', 'wallet_address']) {
      assert.ok(!left.includes(key), `${key} is gone`);
    }
  });
});

// The browser's notifications, seen as the page makes them.
function recordNotifications() {
  const Original = window.Notification;
  window.__notices = [];
  class Recorded extends Original {
    constructor(title, options) {
      window.__notices.push([title, options?.body]);
      super(title, options);
    }
    static get permission() { return Original.permission; }
    static requestPermission(...args) { return Original.requestPermission(...args); }
  }
  window.Notification = Recorded;
}

describe('notifications through the headless bridge', () => {
  let session, ui;
  before(async () => {
    session = await pageFixture({ open: 'dashboard', initScripts: [recordNotifications] });
    ({ ui } = session);
    await ui.context.grantPermissions(['notifications'], { origin: new URL(session.url).origin });
  });
  after(() => session?.stop());

  test('offline for more than 2 minutes, back online, rewards at most once an hour; off means none', async () => {
    const { page } = ui;
    const notices = () => page.evaluate(() => window.__notices.splice(0));
    const check = (at) => page.evaluate((t) => window.checkNotifications(t), at);
    const now = await page.evaluate(() => Date.now());
    await page.evaluate((t) => Object.assign(window.state, { nodeRunning: true, networkOfflineSince: t, claimable: 0 }), now);
    await check(now + 60_000);
    assert.deepEqual(await notices(), [], 'a minute offline is not yet worth a notice');
    await check(now + 3 * 60_000);
    await check(now + 4 * 60_000);
    assert.deepEqual(await notices(), [['Node offline', 'Your node has not reached the network for 3 minutes.']], 'once per outage');
    await page.evaluate(() => { window.state.networkOfflineSince = null; });
    await check(now + 5 * 60_000);
    assert.deepEqual(await notices(), [['Node back online', 'Your node reaches the network again.']]);

    await page.evaluate(() => { window.state.claimable = 0.0000004; });
    await check(now);
    assert.deepEqual(await notices(), [], 'an amount that does not show is no reward ready');
    await page.evaluate(() => { window.state.claimable = 1.5; });
    await check(now);
    await check(now + 59 * 60_000);
    assert.deepEqual(await notices(), [['Rewards ready to claim', '1.500000 VELT is ready to claim.']]);
    await check(now + 61 * 60_000);
    assert.equal((await notices()).length, 1, 'again after an hour');

    // Off: none at all.
    await openSection(page, 'preferences');
    await page.uncheck('#notifToggle');
    await page.evaluate((t) => Object.assign(window.state, { networkOfflineSince: t }), now);
    await check(now + 3 * 60 * 60_000);
    assert.deepEqual(await notices(), []);
    assert.deepEqual(ui.errors, []);
  });

  test('a node that stops out of sight is told, one stopped in view is not; a refused transfer is told', async () => {
    const { page } = ui;
    const notices = () => page.evaluate(() => window.__notices.splice(0));
    await page.check('#notifToggle');
    await notices();
    await page.evaluate(() => { window.state.nodeRunning = true; window.state.nodeRunning = false; });
    assert.deepEqual(await notices(), [], 'stopped in front of the person');
    await page.evaluate(() => {
      window.state.nodeRunning = true;
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      window.state.nodeRunning = false;
      window.state.nodeRunning = false;
      delete document.visibilityState;
    });
    assert.deepEqual(await notices(), [['Node stopped', 'Your node is no longer running.']], 'once, while hidden');

    // No network here: the transfer cannot be submitted.
    await page.evaluate(() => window.showTab('wallet'));
    await page.fill('#sendAddress', 'VELT1234567890');
    await page.fill('#sendAmount', '1');
    await page.click('#sendVeltBtn');
    await page.waitForFunction(() => window.__notices.length > 0);
    const [[title, body]] = await notices();
    assert.equal(title, 'Transfer refused');
    await waitForToast(page, body);
    assert.equal(body, 'Unable to submit on-chain transfer');
  });
});
