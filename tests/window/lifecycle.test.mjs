// The window program's life on the desktop, under Xvfb: how it ends.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { buildDir } from '../e2e/bridge_process.mjs';
import { x11 } from './webdriver.mjs';

const TITLE = 'Veltrane Node';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the window program with a data folder of its own; answers once its window is mapped.
async function startWindow(args = []) {
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-life-'));
  const child = spawn(path.join(buildDir, 'veltrane-node'), args, {
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: path.join(dataHome, 'cache'), XDG_STATE_HOME: path.join(dataHome, 'state') },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = once(child, 'exit');
  const started = Date.now();
  const until = started + 30000;
  while (x11('state', TITLE) !== 'mapped') {
    if (child.exitCode !== null) throw new Error(`the window program ended early: ${stderr}`);
    if (Date.now() > until) {
      child.kill('SIGKILL');
      throw new Error('the window did not appear');
    }
    await sleep(100);
  }
  const mappedAfter = Date.now() - started;
  await sleep(1000);  // the page is loaded and running
  return {
    child,
    mappedAfter,
    dataHome,
    async ended(ms = 15000) {
      const timer = setTimeout(() => child.kill('SIGKILL'), ms);
      const [code, signal] = await exited;
      clearTimeout(timer);
      return { code, signal, stderr };
    },
  };
}

test('each way to quit ends the program with status 0 and leaves the wallet file as it was', async () => {
  const ways = [
    ['closing the window with no tray host', () => x11('close', TITLE)],
    ['Ctrl+Q in the window', () => x11('ctrl-q', TITLE)],
    ['SIGTERM', (app) => app.child.kill('SIGTERM')],
    ['SIGINT', (app) => app.child.kill('SIGINT')],
  ];
  for (const [way, quit] of ways) {
    const app = await startWindow();
    const keystore = path.join(app.dataHome, 'veltrane', 'node', 'data', 'wallet.json');
    fs.mkdirSync(path.dirname(keystore), { recursive: true });
    const record = '{"salt":[1],"nonce":[2],"ciphertext":[3]}';
    fs.writeFileSync(keystore, record, { mode: 0o600 });
    quit(app);
    const { code, signal, stderr } = await app.ended();
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, `${way}: ${stderr}`);
    assert.equal(fs.readFileSync(keystore, 'utf8'), record, way);
    // Started without a terminal, its standard error went to its log file.
    const log = path.join(app.dataHome, 'state', 'veltrane', 'node', 'veltrane-node.log');
    assert.equal(fs.statSync(log).mode & 0o777, 0o600, way);
    fs.rmSync(app.dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });  // WebKit's helpers may still be closing files
  }
});

test('started hidden with no tray icon to bring it up, the window shows after a moment', async () => {
  const app = await startWindow(['--hidden']);
  assert.ok(app.mappedAfter >= 2500, `shown after ${app.mappedAfter} ms`);
  app.child.kill('SIGTERM');
  assert.equal((await app.ended()).code, 0);
  fs.rmSync(app.dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });  // WebKit's helpers may still be closing files
});
