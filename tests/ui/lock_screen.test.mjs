// The lock screen in Chromium, in desktop mode (the real bridge and host) and
// in web mode (a plain static server).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { confirmPhrase, displayed, screenshotDir, throughEntry, toasts, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const ABANDON = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const ABANDON_ADDRESS = '0xed0f8784166e0abfff51a9aff9ba259d8c028ed3';

// Screenshots at both window sizes, for a person to look at.
async function capture(page, name) {
  await page.screenshot({ path: path.join(screenshotDir, `${name}-1200x800.png`) });
  await page.setViewportSize({ width: 800, height: 900 });
  await page.screenshot({ path: path.join(screenshotDir, `${name}-800x900.png`) });
  await page.setViewportSize({ width: 1200, height: 800 });
}

async function typePin(page, pin) {
  await page.click('#pinPad .pin-box >> nth=0');
  await page.keyboard.type(pin);
}

async function createAndConfirm(page, pin = '123456') {
  await page.type('#newPin', pin);
  await page.type('#confirmPin', pin);
  await page.click('#createWallet');
  await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
  const words = await confirmPhrase(page);
  await throughEntry(page);
  return words;
}

for (const mode of ['desktop', 'web']) {
  describe(`lock screen, ${mode} mode`, () => {
    let f, pages, ui;
    before(async () => {
      f = await pageFixture({ web: mode === 'web' });
      ({ pages, ui } = f);
    });
    after(() => f?.stop());

    test('first launch: PIN rules, create, twelve words, confirm, dashboard', async () => {
      const { page } = ui;
      await page.goto(pages.url);
      await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
      assert.equal(await displayed(page, 'createAccount'), true);
      assert.equal(await displayed(page, 'login'), false);
      fs.mkdirSync(screenshotDir, { recursive: true });
      await capture(page, `lock-${mode}`);

      await page.type('#newPin', '12a3456');
      assert.equal(await page.inputValue('#newPin'), '123456', 'the letter is removed, six digits kept');
      await page.type('#confirmPin', '654321');
      await page.click('#createWallet');
      await waitForToast(page, 'PIN mismatch');
      await page.fill('#confirmPin', '');
      await page.type('#confirmPin', '123');
      await page.fill('#newPin', '');
      await page.type('#newPin', '123');
      await page.click('#createWallet');
      await waitForToast(page, 'PIN must be exactly 6 digits');
      assert.equal(await displayed(page, 'createAccount'), true);
      await page.fill('#newPin', '');
      await page.fill('#confirmPin', '');

      await page.type('#newPin', '123456');
      await page.type('#confirmPin', '123456');
      await page.click('#createWallet');
      await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
      const words = await page.$$eval('#mnemonicWords .word-tile', (tiles) => tiles.map((t) => t.textContent));
      assert.equal(words.length, 12);
      words.forEach((w, i) => assert.match(w, new RegExp(`^${i + 1}\\. [a-z]+$`)));
      await capture(page, `backup-${mode}`);

      // "I have written it down" asks three of the words back, at positions
      // of its own; a wrong or missing word is named beside its field and
      // nothing goes on; "Back" shows the words again.
      const plain = words.map((w) => w.replace(/^\d+\. /, ''));
      await page.dblclick('#confirmBackupBtn');
      await page.waitForFunction(() => !document.getElementById('phraseCheck').hidden);
      assert.equal(await displayed(page, 'mnemonicWords'), false, 'the words are hidden during the check');
      const asked = async () => page.$$eval('#phraseCheckFields input', (inputs) => inputs.map((i) => Number(i.dataset.position)));
      const positions = await asked();
      assert.equal(positions.length, 3);
      assert.deepEqual([...positions].sort((a, b) => a - b), positions);
      assert.ok(positions.every((p) => p >= 1 && p <= 12) && new Set(positions).size === 3, `${positions}`);
      assert.deepEqual(await page.$$eval('#phraseCheckFields span', (spans) => spans.map((s) => s.textContent)), positions.map((p) => `Word #${p}`));
      await page.click('#phraseCheckConfirm');
      assert.equal(await page.textContent('#phraseWord1Error'), `Enter word #${positions[0]}`);
      await page.fill('#phraseWord1', plain[positions[0] - 1]);
      await page.fill('#phraseWord2', plain[positions[1] - 1] === 'zoo' ? 'abandon' : 'zoo');
      await page.click('#phraseCheckConfirm');
      assert.equal(await page.textContent('#phraseWord2Error'), `Word #${positions[1]} does not match your recovery phrase`);
      assert.equal(await page.$('#phraseWord1Error'), null);
      await capture(page, `phrase-check-${mode}`);
      await page.click('#phraseCheckBack');
      assert.equal(await displayed(page, 'mnemonicWords'), true);
      assert.equal(await displayed(page, 'phraseCheck'), false);
      await page.click('#confirmBackupBtn');
      const again = await asked();
      await page.fill('#phraseWord1', ` ${plain[again[0] - 1].toUpperCase()} `);
      await page.fill('#phraseWord2', plain[again[1] - 1]);
      await page.fill('#phraseWord3', plain[again[2] - 1] === 'zoo' ? 'abandon' : 'zoo');
      await page.press('#phraseWord3', 'Enter');
      assert.equal(await page.textContent('#phraseWord3Error'), `Word #${again[2]} does not match your recovery phrase`);
      assert.equal(await page.getAttribute('#phraseWord3', 'aria-invalid'), 'true');
      assert.equal(await displayed(page, 'backupScreen'), true);
      await page.fill('#phraseWord3', plain[again[2] - 1]);
      assert.equal(await page.$('#phraseWord3Error'), null, 'the error goes once the field changes');
      await page.click('#phraseCheckConfirm');
      await throughEntry(page);
      await waitForToast(page, 'Wallet created successfully');
      assert.equal((await toasts(page)).filter((t) => t.text === 'Wallet created successfully').length, 1, 'routing ran once');
      assert.equal(await displayed(page, 'lockScreen'), false);
      assert.equal(await page.$eval('#overview', (e) => e.classList.contains('active')), true);
      const address = await page.$eval('#nodeAddressValue', (e) => e.textContent);
      assert.match(address, mode === 'desktop' ? /^0x[0-9a-f]{40}$/ : /^vtn_[0-9a-f]{40}$/);
      assert.equal(await page.$eval('.walletAddress', (e) => e.textContent), `${address.slice(0, 6)}...${address.slice(-4)}`);
      assert.equal(await page.$eval('#walletBalance', (e) => e.textContent), '1.000000 VELT');
      await page.waitForTimeout(400);
      await capture(page, `dashboard-${mode}`);
    });

    test('reload: unlock on the pad; a wrong PIN empties it', async () => {
      const { page } = ui;
      await page.reload();
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      assert.equal(await displayed(page, 'createAccount'), false);
      await typePin(page, '1234');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(200);
      assert.equal((await toasts(page)).length, 0, 'four digits and Enter do nothing');
      await page.keyboard.type('59'); // the sixth digit submits: a wrong PIN
      await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => t.textContent === 'Wrong PIN'));
      assert.deepEqual(await page.$$eval('.pin-box', (b) => b.map((x) => x.value)), ['', '', '', '', '', '']);
      assert.equal(await page.inputValue('#loginPin'), '');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '0');

      await typePin(page, '123456');
      await page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
    });

    test('Backspace in an empty box moves back without clearing', async () => {
      const { page } = ui;
      await page.reload();
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      await typePin(page, '12');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '2');
      await page.keyboard.press('Backspace');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.index), '1');
      assert.equal(await page.$$eval('.pin-box', (b) => b[1].value), '2');
    });

    test('recovery: from the unlock card; blank phrase first, then the phrase under a new PIN', async () => {
      const { page } = ui;
      await page.reload();
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      await page.click('#login button:text-is("Restore from recovery phrase")');
      assert.equal(await displayed(page, 'pinRecovery'), true);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'recoverKey');
      await page.type('#recoverPin', '12');
      await page.click('#recoverWalletBtn');
      await waitForToast(page, 'Private key required');
      if (mode === 'desktop') {
        // A phrase that is none is refused beside the phrase field, before
        // the PIN is looked at: the first unknown word, the count, the checksum.
        const refusals = [
          [ABANDON.replace(/ about$/, ' abut').replace(/^abandon abandon/, 'abandon zebraa'), 'Recovery phrase: word 2, "zebraa", is not a recovery phrase word'],
          [ABANDON.split(' ').slice(0, 11).join(' '), 'Recovery phrase: it has 11 words; a phrase has 12, 15, 18, 21 or 24'],
          [ABANDON.replace(/ about$/, ' abandon'), 'Recovery phrase: checksum does not match. Check the words and their order'],
        ];
        for (const [phrase, error] of refusals) {
          await page.fill('#recoverKey', phrase);
          await page.click('#recoverWalletBtn');
          await page.waitForSelector('#recoverKeyError');
          assert.equal(await page.textContent('#recoverKeyError'), error, phrase);
          assert.equal((await toasts(page)).some((t) => t.text === 'PIN must be exactly 6 digits'), false, 'the PIN is not looked at yet');
        }
        await page.fill('#recoverKey', ABANDON);
        assert.equal(await page.$('#recoverKeyError'), null);
      }
      await page.fill('#recoverKey', `  ${ABANDON.toUpperCase().replace(/ /g, '  ')}\n`);
      await page.click('#recoverWalletBtn');
      await waitForToast(page, 'PIN must be exactly 6 digits');
      await page.type('#recoverPin', '3456');
      // A wallet exists here already: recovery asks first, naming it, and
      // Cancel changes nothing.
      const current = await page.evaluate(() => pageStore.getItem('wallet_address'));
      await page.click('#recoverWalletBtn');
      const warning = await page.waitForSelector('.dialog-modal .dialog-message');
      assert.match(await warning.textContent(), new RegExp(`^This computer already has a wallet \\(${current}\\)\\. Recovering replaces it`));
      await page.click('.dialog-modal button:text-is("Cancel")');
      await page.waitForFunction(() => !document.querySelector('.dialog-modal'));
      assert.equal(await page.evaluate(() => pageStore.getItem('wallet_address')), current);
      assert.equal(await displayed(page, 'pinRecovery'), true);
      const recoverConfirmed = async () => {
        await page.click('#recoverWalletBtn');
        await page.click('.dialog-modal button:text-is("Confirm")');
      };
      // Capitals and extra blanks are read as the word list spells it.
      await recoverConfirmed();
      await waitForToast(page, 'Wallet recovered successfully');
      await throughEntry(page);
      const address = await page.$eval('#nodeAddressValue', (e) => e.textContent);
      if (mode === 'desktop') {
        assert.equal(address, ABANDON_ADDRESS);
      } else {
        assert.match(address, /^vtn_[0-9a-f]{40}$/);
        assert.equal(await page.evaluate(() => pageStore.getItem('wallet_secret_type')), 'mnemonic');
      }
    });

    test('logout returns to the unlock card', async () => {
      const { page } = ui;
      await page.evaluate(() => pageStore.setItem('node_running', 'true'));
      await Promise.all([page.waitForNavigation(), page.click('#logoutBtn')]);
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      assert.equal(await page.evaluate(() => pageStore.getItem('node_running')), null);
      assert.equal(await page.evaluate(() => pageStore.getItem('wallet_unlocked')), null);
    });
  });
}

test('after five wrong PINs in a row the lock screen says how long to wait, even for the right PIN', async () => {
  const f = await pageFixture({ open: 'lock' });
  const { ui } = f;
  try {
    const { page } = ui;
    await createAndConfirm(page);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    for (let i = 0; i < 5; i++) {
      await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
      await typePin(page, String(200000 + i));
      await waitForToast(page, 'Wrong PIN');
    }
    await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
    await typePin(page, '123456');
    await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => /^Too many wrong PINs\. Try again in (29|30) seconds\.$/.test(t.textContent)));
    assert.equal(await displayed(page, 'dashboard'), false);
    assert.deepEqual(ui.errors, []);
  } finally {
    await f.stop();
  }
});

test('a newcomer recovers from the first screen; the same phrase again only sets a new PIN', async () => {
  const f = await pageFixture({ open: 'lock' });
  const { ui } = f;
  try {
    const { page } = ui;
    const unlockCard = () => page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    // No wallet here yet: the first screen offers the phrase beside Create.
    assert.equal(await displayed(page, 'createAccount'), true);
    await page.click('#haveRecoveryPhraseBtn');
    assert.equal(await displayed(page, 'pinRecovery'), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'recoverKey');
    await page.fill('#recoverKey', ABANDON);
    await page.type('#recoverPin', '246810');
    await page.click('#recoverWalletBtn');
    // Nothing to replace: no question.
    await waitForToast(page, 'Wallet recovered successfully');
    await throughEntry(page);
    assert.equal(await page.$eval('#nodeAddressValue', (e) => e.textContent), ABANDON_ADDRESS);

    // The same phrase again, under a new PIN: it says so and keeps the wallet.
    await Promise.all([page.waitForNavigation(), page.click('#logoutBtn')]);
    await unlockCard();
    await page.click('#login button:text-is("Restore from recovery phrase")');
    await page.fill('#recoverKey', ABANDON);
    await page.type('#recoverPin', '135790');
    await page.click('#recoverWalletBtn');
    const notice = await page.waitForSelector('.dialog-modal .dialog-message');
    assert.equal(await notice.textContent(),
      `This phrase is the wallet already on this computer (${ABANDON_ADDRESS}). Recovering keeps it and only sets its new PIN.`);
    await page.click('.dialog-modal button:text-is("Confirm")');
    await waitForToast(page, 'New PIN set for your wallet');
    await throughEntry(page);
    assert.equal(await page.$eval('#nodeAddressValue', (e) => e.textContent), ABANDON_ADDRESS);

    // The new PIN opens it; the old one no longer does.
    await Promise.all([page.waitForNavigation(), page.click('#logoutBtn')]);
    await unlockCard();
    await typePin(page, '246810');
    await waitForToast(page, 'Wrong PIN');
    await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
    await typePin(page, '135790');
    await page.waitForFunction(() => document.getElementById('dashboard').style.display !== 'none');
    assert.deepEqual(ui.errors, []);
  } finally {
    await f.stop();
  }
});
