// The dashboard through the real bridge against the local test network, and
// what the node tab's tests read from a page: its runtime log, the host
// commands it sent, the toasts it showed.
import fs from 'node:fs';

import { ACTION_NAMES } from '../../ui/view/actions.js';
import { tempDir } from '../peers/network/network_process.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { settled } from './page_harness.mjs';

// The test network, the pages pointed at it through the deployment settings,
// and a browser (the page fixture; `folder` is a scratch folder of the test's).
export async function pagesOnNetwork({ networkArgs = [], bridgeArgs = [], ...more } = {}) {
  const f = await pageFixture({ network: { args: networkArgs }, bridgeArgs, ...more });
  f.folder = tempDir();
  f.networkState = () => JSON.parse(fs.readFileSync(f.network.stateFile, 'utf8')).networks.testnet;
  return f;
}

// The dispatcher's actions that no feature provides on the page: each is a
// global that is missing or still the not-available notice. The page holds
// its modules in one bundle, so the notice is known by its function's name.
export const actionsWithoutHandler = (page) =>
  page.evaluate((names) => names.filter((name) => typeof window[name] !== 'function' || /^notAvailableYet\d*$/.test(window[name].name)), ACTION_NAMES);

// The runtime log's messages, without their time.
export const logMessages = (page) =>
  page.$eval('#logs', (e) => e.textContent.split('\n').map((line) => line.replace(/^\[[^\]]*\] /, '')));

export const waitForLogMessage = (page, message, timeout = 15000) =>
  page.waitForFunction(
    (m) => document.getElementById('logs').textContent.split('\n').some((line) => line.replace(/^\[[^\]]*\] /, '') === m),
    message,
    { timeout },
  );

// Every host command the page sends from now on, as { cmd, args }.
// The page store's own commands are left out: the dashboard writes its
// figures every few seconds, whatever a test does.
export function recordHostCommands(page) {
  const sent = [];
  page.on('request', (request) => {
    if (!request.url().endsWith('/__bridge/invoke')) return;
    const call = JSON.parse(request.postData());
    if (!String(call.cmd).startsWith('store_')) sent.push(call);
  });
  return sent;
}

// Toasts gone, and open dialogs answered with their last button (OK, Cancel, Done).
export const clearToasts = (page) =>
  page.evaluate(() => {
    document.querySelectorAll('.toast').forEach((t) => t.remove());
    for (const dialog of [...document.querySelectorAll('.dialog-modal')].reverse()) [...dialog.querySelectorAll('button')].at(-1)?.click();
  });

export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// Fields of the page's state, by name.
export const stateOf = (page, ...fields) => page.evaluate((names) => Object.fromEntries(names.map((n) => [n, window.state[n]])), fields);

// A page store value set in the page and in its state at once. The money
// figures are the open wallet's book's: they are written there, as a stored
// book holds them, and the book is shown again.
const BOOK_FIGURE = { balance: 'free', staked: 'staked', claimable: 'claimable', earned: 'earned' };
export const setStored = (page, values) =>
  page.evaluate(async ([entries, figures]) => {
    // No money operation of the page's own is on its way to be computed on the old book.
    await pageStore.flushed();
    const s = window.state;
    const bookKey = `money::${s.network || 'testnet'}::${s.address}`;
    for (const [field, key, value] of entries) {
      if (figures[field] && s.address) {
        const book = JSON.parse(pageStore.getItem(bookKey));
        book[figures[field]] = value;
        pageStore.setItem(bookKey, JSON.stringify(book));
        window.openBook();
        continue;
      }
      s[field] = value;
      pageStore.setItem(key, String(value));
    }
    await pageStore.flushed();
  }, [values, BOOK_FIGURE]);

// Shows a tab once any switch under way has ended (a second switch within
// two frames of the first is dropped), and waits until it shows.
export async function openTab(page, id) {
  await settled(page);
  await page.evaluate((tab) => window.showTab(tab), id);
  await page.waitForFunction((tab) => document.querySelector('.tab.active')?.id === tab, id);
  await settled(page);
}
