// The window program's life on the desktop, under Xvfb: how it ends.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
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

test('one instance per session: a second start shows the running window and ends', async () => {
  // A tray host, so that the first start can stay hidden.
  const trayHost = spawn('/usr/bin/python3', ['tests/peers/tray_host.py'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const items = [];
  await new Promise((resolve) => readline.createInterface({ input: trayHost.stdout }).on('line', (line) => {
    if (line === 'ready') resolve();
    if (line.startsWith('item ')) items.push(line);
  }));
  const dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-single-'));
  const env = { ...process.env, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: path.join(dataHome, 'cache'), XDG_STATE_HOME: path.join(dataHome, 'state') };
  const binary = path.join(buildDir, 'veltrane-node');
  const first = spawn(binary, ['--hidden'], { env, stdio: 'ignore' });
  try {
    const until = Date.now() + 30000;
    while (items.length === 0) {
      assert.ok(Date.now() < until, 'the first start put up its tray icon');
      await sleep(100);
    }
    await sleep(3500);  // past the moment a hidden window would show for want of a tray
    assert.notEqual(x11('state', TITLE), 'mapped');

    const again = (args) => spawnSync(binary, args, { env, timeout: 20000, encoding: 'utf8' });
    const hiddenAgain = again(['--hidden']);
    assert.equal(hiddenAgain.status, 0, hiddenAgain.stderr);
    await sleep(500);
    assert.notEqual(x11('state', TITLE), 'mapped', 'a second hidden start (autostart) leaves it hidden');
    const shownAgain = again([]);
    assert.equal(shownAgain.status, 0, shownAgain.stderr);
    const shownBy = Date.now() + 10000;
    while (x11('state', TITLE) !== 'mapped') {
      assert.ok(Date.now() < shownBy, 'the running window is shown');
      await sleep(100);
    }
    assert.equal(first.exitCode, null, 'the first start is still the one running');
    // The window's class is the one the desktop entry names.
    const entry = fs.readFileSync('packaging/linux/network.veltrane.Node.desktop', 'utf8');
    assert.equal(x11('class', TITLE).split(' ')[0], /^StartupWMClass=(.*)$/m.exec(entry)[1]);
  } finally {
    first.kill('SIGTERM');
    await once(first, 'exit');
    trayHost.kill();
    fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});
