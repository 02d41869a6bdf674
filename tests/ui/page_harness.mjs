// Serving the pages for browser tests: in desktop mode through the real
// headless bridge, in web mode from a plain static server.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { buildDir, startBridge } from '../e2e/bridge_process.mjs';
import { VENDORED } from '../support/vendored.mjs';
import { launchChromium } from '../e2e/browser.mjs';
import { testSettings, writeDeployment } from './test_deployment.mjs';

// The pages as the build made them (tools/bundle-ui.mjs), or the folder
// VELTRANE_UI_DIR names (a build of one's own, e.g. a watching one).
export const builtPages = () => path.resolve(process.env.VELTRANE_UI_DIR ?? path.join(buildDir, 'ui'));

const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.json': 'application/json', '.png': 'image/png', '.ico': 'image/vnd.microsoft.icon' };

// VELTRANE_UI_DIR serves the pages from that folder instead of the copies built into the bridge.
export const uiDirArgs = () => (process.env.VELTRANE_UI_DIR ? ['--ui-dir', builtPages()] : []);

// Without a --deployment of the test's own, the pages get settings whose
// outside services are all on loopback (see test_deployment.mjs).
export async function desktopPages({ args = [] } = {}) {
  if (!args.includes('--deployment')) args = ['--deployment', writeDeployment(), ...args];
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-ui-'));
  const bridge = await startBridge(['--no-external', ...uiDirArgs(), ...args], { XDG_DATA_HOME: dataHome });
  return {
    url: bridge.url,
    bridge,
    dataHome,
    async stop() {
      await bridge.stop();
      fs.rmSync(dataHome, { recursive: true, force: true });
    },
  };
}

// The pages as an ordinary web site: no page bridge.
export async function webPages({ settings = testSettings() } = {}) {
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let body;
    let file = pathname === '/' ? '/index.html' : pathname;
    if (file === '/deployment.js') {
      body = `export const deployment = ${JSON.stringify(settings)};\nexport default deployment;\n`;
    } else if (Object.hasOwn(VENDORED, file)) {
      body = VENDORED[file]();
    } else {
      const root = builtPages();
      const full = path.join(root, path.normalize(file));
      if (!full.startsWith(root + path.sep) || !fs.existsSync(full)) {
        res.writeHead(404);
        res.end();
        return;
      }
      body = fs.readFileSync(full);
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, stop: () => new Promise((r) => server.close(r)) };
}

export async function openBrowser(viewport = { width: 1200, height: 800 }) {
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport, hasTouch: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { browser, context, page, errors };
}

// Texts of the toasts on the page now.
export const toasts = (page) => page.$$eval('.toast', (els) => els.map((e) => ({ text: e.textContent, type: e.className.replace('toast', '').trim() })));

export async function waitForToast(page, text) {
  await page.waitForFunction((t) => [...document.querySelectorAll('.toast')].some((e) => e.textContent === t), text);
}

// A page's name at the end of its address ('/index.html'), whether the pages
// are served under the bridge's secret path or at a plain site's root.
export const pageName = (url) => '/' + new URL(url).pathname.split('/').pop();

export const displayed = (page, id) => page.$eval(`#${id}`, (e) => getComputedStyle(e).display !== 'none');

export const screenshotDir = path.join(process.env.VELTRANE_BUILD_DIR ?? 'build', 'test-artifacts');

// The shown phrase written down: "I have written it down", then the three
// asked words typed back and confirmed. Answers the words.
export async function confirmPhrase(page) {
  const words = await page.$$eval('#mnemonicWords .word-tile', (tiles) => tiles.map((t) => t.textContent.replace(/^\d+\. /, '')));
  await page.click('#confirmBackupBtn');
  await page.waitForFunction(() => !document.getElementById('phraseCheck').hidden);
  for (const input of await page.$$('#phraseCheckFields input')) {
    const position = Number(await input.getAttribute('data-position'));
    await input.fill(words[position - 1]);
  }
  await page.click('#phraseCheckConfirm');
  return words;
}

// From the lock screen into the dashboard: a new wallet under 123456 when
// there is none, else an unlock with it.
export async function intoDashboard(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  if (await page.$eval('#createAccount', (e) => e.style.display === 'block')) {
    await page.type('#newPin', '123456');
    await page.type('#confirmPin', '123456');
    await page.click('#createWallet');
    await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
    await confirmPhrase(page);
  } else {
    await page.click('#pinPad .pin-box >> nth=0');
    await page.keyboard.type('123456');
  }
  await throughEntry(page);
  await page.waitForTimeout(100);
}

// Runs in the page: which screen of the way in shows now, or null.
function entryScreen() {
  if (document.getElementById('dashboard').style.display === 'flex') return 'dashboard';
  if (!document.getElementById('onboardingGate').classList.contains('hidden')) return 'gate';
  if (!document.getElementById('tourWelcome').classList.contains('hidden')) return 'welcome';
  return null;
}

// From an opened wallet into the dashboard, past whichever of the first-run
// gate (one task opened, then "Continue to Dashboard") and the tour's
// welcome prompt ("Go To Dashboard") shows on the way.
export async function throughEntry(page) {
  for (;;) {
    const screen = await (await page.waitForFunction(entryScreen)).jsonValue();
    if (screen === 'dashboard') return;
    if (screen === 'welcome') {
      await page.click('#dismissTourWelcomeBtn');
    } else {
      if (await page.$eval('#continueBtn', (b) => b.disabled)) await page.click('#onboardingTasks .task:not(.done) >> nth=0');
      await page.click('#continueBtn');
    }
    await page.waitForFunction(`(${entryScreen})() !== ${JSON.stringify(screen)}`);
  }
}

// A tab switch ends two animation frames after it starts.
export const settled = (page) => page.waitForFunction(() => !document.body.classList.contains('tab-switching'));
