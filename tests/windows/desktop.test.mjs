// The Windows desktop program under wine on a virtual display (run by
// scripts/test-windows). Its window is a browser's application window; here
// a stand-in browser (browser_stand_in.cpp) notes how it was started and when
// it is closed. A second start brings that window up instead of running a
// second program, closing the window leaves the node serving, and a close
// request from the system (taskkill) ends the program and its window cleanly.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startAnnounced } from '../announced_process.mjs';
import { seenByBridge } from '../e2e/bridge_process.mjs';
import { writeDeployment } from '../ui/test_deployment.mjs';

const programs = path.join(process.env.VELTRANE_WINDOWS_BUILD_DIR ?? path.resolve('build-windows'), 'programs');
const desktop = path.join(programs, 'veltrane-node.exe');
const standIn = path.join(programs, 'tests', 'host', 'browser_stand_in.exe');
const windowsPath = (p) => seenByBridge(p, 'windows');
const version = JSON.parse(fs.readFileSync('package.json', 'utf8')).version;

const wine = (args, env = process.env) =>
  execFileSync('wine', args, { encoding: 'utf8', env, timeout: 30000 }).replace(/\r\n/g, '\n');

async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('both programs answer --version and --help', () => {
  for (const program of ['veltrane-node', 'veltrane-node-bridge']) {
    const exe = path.join(programs, `${program}.exe`);
    assert.equal(wine([exe, '--version']), `${program} ${version}\n`);
    assert.match(wine([exe, '--help']), new RegExp(`^usage: ${program} .*--version`, 's'));
  }
});

describe('the desktop program', () => {
  let home, env, program, browserLog;
  const launches = () => (fs.existsSync(browserLog) ? fs.readFileSync(browserLog, 'utf8') : '').split('\n').filter(Boolean);

  before(async () => {
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-windows-desktop-'));
    browserLog = path.join(home, 'browser.log');
    env = {
      ...process.env,
      XDG_DATA_HOME: windowsPath(home),
      XDG_STATE_HOME: windowsPath(home),
      XDG_CACHE_HOME: windowsPath(home),
      VELTRANE_STAND_IN_LOG: windowsPath(browserLog),
    };
    const deployment = writeDeployment();
    program = await startAnnounced('veltrane-node.exe', 'wine',
      [desktop, '--browser', windowsPath(standIn), '--deployment', windowsPath(deployment)], { env });
  });

  after(async () => {
    if (program.child.exitCode === null) {
      program.child.kill('SIGKILL');
      await once(program.child, 'exit');
    }
    fs.rmSync(home, { recursive: true, force: true });
  });

  test('opens the pages in an application window of the browser, with a profile of its own', async () => {
    await until('the browser', () => launches().length === 1);
    const line = launches()[0];
    assert.ok(line.startsWith(`launched ${windowsPath(standIn)} `), line);
    const args = line.split(' ').slice(2);
    assert.deepEqual(args, [
      `--app=${program.ready.url}`,
      `--user-data-dir=${windowsPath(home)}\\veltrane\\node\\webview\\browser`,
      '--no-first-run',
      '--no-default-browser-check',
      '--window-size=1200,800',
    ]);
    const page = await fetch(program.ready.url);
    assert.equal(page.status, 200);
    assert.match(page.headers.get('content-type'), /^text\/html/);
    assert.doesNotMatch(program.stderr(), /notification area did not take the icon/);
  });

  test('a second start brings the open window up and ends', async () => {
    wine([desktop], env);
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(launches().length, 1);
    assert.equal(program.child.exitCode, null);
  });

  test('closing the window leaves the node serving; the next start opens it again', async () => {
    wine(['taskkill', '/im', 'browser_stand_in.exe'], env);
    await until('the window to close', () => launches().at(-1) === 'closed');
    const answer = await fetch(new URL('/__bridge/invoke', program.ready.url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Veltrane-Token': program.ready.token },
      body: JSON.stringify({ cmd: 'wallet_exists' }),
    });
    assert.deepEqual(await answer.json(), { ok: true, value: false });
    wine([desktop], env);
    await until('the window to open again', () => launches().filter((l) => l.startsWith('launched')).length === 2);
  });

  // The window's page gone and the node left running: the program keeps the
  // node's page running in the same browser, headless, with a profile of its
  // own, on an address that lets it in once; stopping the node ends it.
  test('with the node running and no page holding its engine, the browser runs the pages headless', async () => {
    const invoke = async (cmd, args = {}) => (await fetch(new URL('/__bridge/invoke', program.ready.url), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Veltrane-Token': program.ready.token },
      body: JSON.stringify({ cmd, args }),
    })).json();
    const nodeRunning = (value, seq) => invoke('store_write', { page: 'test', seq, changes: [{ key: 'node_running', value }] });
    assert.equal((await invoke('wallet_create')).ok, true);
    assert.equal((await invoke('wallet_save', { pin: '100000' })).ok, true);
    assert.equal((await nodeRunning('true', 1)).ok, true);
    const headless = () => launches().filter((l) => l.includes(' --headless '));
    await until('the background page', () => headless().length === 1, 20000).catch((e) => { throw new Error(e.message + '\n' + launches().join('\n') + '\n' + program.stderr()); });
    const args = headless()[0].split(' ').slice(2);
    assert.equal(args[0], '--headless');
    assert.ok(args.includes(`--user-data-dir=${windowsPath(home)}\\veltrane\\node\\cache\\background-page`), args.join(' '));
    assert.match(args.at(-1), new RegExp(`^${new URL(program.ready.url).origin}/__enter/[0-9a-f]{48}$`));
    // The address lets one page in, once.
    const entered = await fetch(args.at(-1), { redirect: 'manual' });
    assert.equal(entered.status, 303);
    assert.equal(new URL(entered.headers.get('location'), program.ready.url).href, program.ready.url);
    assert.equal((await fetch(args.at(-1), { redirect: 'manual' })).status, 403);
    assert.equal((await nodeRunning('false', 2)).ok, true);
    const launched = launches().length;
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(launches().length, launched, 'not started again once the node stopped');
  });

  test('a close request from the system ends the program and its window cleanly', async () => {
    const exited = once(program.child, 'exit');
    wine(['taskkill', '/im', 'veltrane-node.exe'], env);
    const [code] = await exited;
    assert.equal(code, 0, program.stderr());
    assert.equal(launches().at(-1), 'closed');
  });
});
