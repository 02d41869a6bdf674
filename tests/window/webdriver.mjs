// A small W3C WebDriver client for WebKitWebDriver driving the real window.
import { spawn, execFileSync } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';

import { buildDir } from '../e2e/bridge_process.mjs';

export const automationBinary = path.join(buildDir, 'veltrane-node-automation');

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function startDriver(env = {}) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  // Read its standard error as it comes (a full pipe would stall the driver); keep the tail.
  let stderrTail = '';
  child.stderr.on('data', (d) => { stderrTail = (stderrTail + d).slice(-4000); });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(base + '/status');
      break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  async function call(method, pathname, body) {
    const res = await fetch(base + pathname, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.json();
    if (answer.value && answer.value.error) throw new Error(`${method} ${pathname}: ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }
  return {
    async newSession(args = []) {
      const value = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: automationBinary, args } } },
      });
      const id = value.sessionId;
      const session = {
        id,
        url: () => call('GET', `/session/${id}/url`),
        navigate: (url) => call('POST', `/session/${id}/url`, { url }),
        run: (script, ...args) => call('POST', `/session/${id}/execute/sync`, { script, args }),
        // script receives its arguments, then `done` as the last one.
        runAsync: (script, ...args) => call('POST', `/session/${id}/execute/async`, { script, args }),
        screenshot: async () => Buffer.from(await call('GET', `/session/${id}/screenshot`), 'base64'),
        end: () => call('DELETE', `/session/${id}`),
      };
      return session;
    },
    stop() {
      child.kill();
    },
    stderr: () => stderrTail,
  };
}

// Polls `pred` until it answers something true, which it answers.
export async function waitFor(what, pred, ms = 20000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await pred();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

export function x11(action, title) {
  return execFileSync('/usr/bin/python3', [path.resolve('tests/peers/x11_window.py'), action, title], { encoding: 'utf8' }).trim();
}

// A new wallet, as a person makes one on the lock screen (the first-run gate
// and the tour have their own tests: marked as done here), until the
// dashboard shows.
export async function createWalletInWindow(session) {
  await waitFor('the lock screen', async () => (await session.run('return document.getElementById("createAccount").style.display')) === 'block');
  await session.run(`
    pageStore.setItem('onboarding_done', 'true');
    pageStore.setItem('walkthrough_done', 'true');
    for (const id of ['newPin', 'confirmPin']) {
      const input = document.getElementById(id);
      input.value = '123456';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    document.getElementById('createWallet').click();`);
  await waitFor('the backup screen', async () => (await session.run('return document.getElementById("backupScreen").style.display')) === 'block');
  // Written down: the three asked words typed back.
  await session.run(`
    const words = [...document.querySelectorAll('#mnemonicWords .word-tile')].map((t) => t.textContent.replace(/^\\d+\\. /, ''));
    document.getElementById('confirmBackupBtn').click();
    for (const input of document.querySelectorAll('#phraseCheckFields input')) input.value = words[Number(input.dataset.position) - 1];
    document.getElementById('phraseCheckConfirm').click();`);
  await waitFor('the dashboard', async () => (await session.run('return document.getElementById("dashboard").style.display')) === 'flex');
}
