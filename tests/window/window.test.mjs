// The real desktop window under Xvfb, driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';

import { buildDir } from '../e2e/bridge_process.mjs';
import { startDriver, x11 } from './webdriver.mjs';

const TITLE = 'Veltrane Node';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let dataHome, driver, trayHost, trayItems = [];

before(async () => {
  dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-window-'));
  trayHost = spawn('/usr/bin/python3', ['tests/peers/tray_host.py'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: trayHost.stdout });
  await new Promise((resolve) => lines.on('line', (line) => {
    if (line === 'ready') resolve();
    if (line.startsWith('item ')) trayItems.push(line.slice(5));
  }));
  driver = await startDriver({ XDG_DATA_HOME: dataHome, XDG_STATE_HOME: dataHome });
});

after(() => {
  driver?.stop();
  trayHost?.kill();
  fs.rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// `explain` adds what the program and the screen show to a timeout's message.
async function waitFor(pred, ms = 10000, explain = () => '') {
  const until = Date.now() + ms;
  while (!(await pred())) {
    if (Date.now() > until) throw new Error(`timed out\n${explain()}`);
    await sleep(100);
  }
}

// The last lines of the window program's log (its standard error).
function appLog() {
  try {
    return fs.readFileSync(path.join(dataHome, 'veltrane', 'node', 'veltrane-node.log'), 'utf8').split('\n').slice(-40).join('\n');
  } catch (error) {
    return `no log: ${error.message}`;
  }
}

test('the window shows the embedded page, answers commands and delivers node events', async () => {
  const session = await driver.newSession();
  try {
    assert.equal(await session.url(), 'app://localhost/index.html');
    // The lock screen is up: the boot sequence asked the host whether a wallet exists.
    await waitFor(async () => (await session.run('return document.getElementById("createAccount").style.display')) === 'block');
    const version = await session.runAsync('const done = arguments[0]; window.__VELTRANE__.app.getVersion().then(done, done);');
    assert.equal(version, '0.1.3');
    // Let the view paint what the boot sequence just showed.
    await session.runAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 500)));');
    const png = await session.screenshot();
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.equal(png.readUInt32BE(16), 1200);
    assert.equal(png.readUInt32BE(20), 800);
    fs.mkdirSync(path.join(buildDir, 'test-artifacts'), { recursive: true });
    fs.writeFileSync(path.join(buildDir, 'test-artifacts', 'window.png'), png);

    const key = await session.runAsync('const done = arguments[0]; window.__VELTRANE__.core.invoke("get_node_public_key").then(done, (e) => done("ERR " + e));');
    assert.match(key, /^[A-Za-z0-9+/]{43}=$/);
    const refused = await session.runAsync('const done = arguments[0]; window.__VELTRANE__.core.invoke("plugin:dialog|open", {}).then(() => done("resolved"), done);');
    assert.equal(refused, 'Command plugin:dialog|open not allowed by ACL');
    const argError = await session.runAsync('const done = arguments[0]; window.__VELTRANE__.core.invoke("wallet_save", {}).then(() => done("resolved"), done);');
    assert.equal(argError, 'invalid args `pin` for command `wallet_save`: command wallet_save missing required key pin');

    const tick = await session.runAsync(`const done = arguments[0];
      window.__VELTRANE__.event.listen('node:tick', (e) => done({ event: e.event, payload: e.payload }))
        .then(() => window.__VELTRANE__.core.invoke('node_start'));`);
    assert.deepEqual(tick, { event: 'node:tick', payload: null });
    assert.ok(trayItems.length >= 1, 'the tray icon registered with the tray host');

    // The user closes the window: it hides, and the page and node keep going.
    await session.run('window.__ticks = 0; window.__VELTRANE__.event.listen("node:tick", () => { window.__ticks++; });');
    assert.equal(x11('state', TITLE), 'mapped');
    x11('close', TITLE);
    await waitFor(async () => x11('state', TITLE) === 'unmapped', 5000);
    await sleep(3500);
    assert.ok((await session.run('return window.__ticks')) >= 2, 'ticks keep coming while hidden');
    const timer = await session.runAsync('const done = arguments[0]; const t0 = Date.now(); let n = 0; const id = setInterval(() => { if (++n === 4) { clearInterval(id); done(Date.now() - t0); } }, 250);');
    assert.ok(timer < 2000, `page timers keep their pace while hidden (${timer} ms for 4 x 250 ms)`);
  } finally {
    await session.end().catch(() => {});
  }
});

test('the storage folder picker is a native dialog; closing it answers DIALOG_CANCELLED', async () => {
  const session = await driver.newSession();
  try {
    await session.run(`window.__picked = null; window.__VELTRANE__.core.invoke('pick_storage_folder').then(
      (v) => { window.__picked = 'chose ' + v; }, (e) => { window.__picked = e; });`);
    await waitFor(async () => x11('others', TITLE) !== '', 30000);
    assert.equal(await session.run('return window.__picked'), null, 'the command waits for the dialog');
    // The page stays responsive while the command waits for the dialog.
    assert.equal(await session.run('return document.title'), 'Veltrane Node');
    // The user closes the dialog, and again every two seconds for as long as
    // it stays up (a close sent the moment it maps can go unanswered).
    let closes = 0;
    await waitFor(async () => {
      if ((await session.run('return window.__picked')) !== null) return true;
      if (closes++ % 20 === 0 && x11('others', TITLE) !== '') x11('close-others', TITLE);
      return false;
    }, 30000, () => `dialogs up: [${x11('others', TITLE)}]\n${appLog()}\n${driver.stderr()}`);
    assert.equal(await session.run('return window.__picked'), 'DIALOG_CANCELLED');
  } finally {
    await session.end().catch(() => {});
  }
});

test('quitting with the folder dialog still open ends the program', async () => {
  const session = await driver.newSession();
  await session.run(`window.__VELTRANE__.core.invoke('pick_storage_folder').catch(() => {});`);
  await waitFor(async () => x11('others', TITLE) !== '', 30000);
  await session.end();
  await waitFor(async () => x11('state', TITLE) === 'missing', 10000);
  const running = spawnSync('pgrep', ['-f', 'veltrane-node-automation']).stdout.toString().trim();
  assert.equal(running, '', 'no program left waiting on its dialog');
});

// A session on the program's window, once the page's scripts have run.
async function pageSession() {
  const session = await driver.newSession();
  await waitFor(async () => (await session.run('return typeof window.pageStore')) === 'object');
  return session;
}

async function inSession(work) {
  const session = await pageSession();
  try {
    return await work(session);
  } finally {
    await session.end().catch(() => {});
    await sleep(500);
  }
}

test('the page store is the host\'s: it survives a restart and the web view keeps none of it', async () => {
  await inSession(async (session) => {
    await session.runAsync('const done = arguments[0]; pageStore.setItem("veltrane_test", "kept " + 42); pageStore.flushed().then(done);');
    assert.equal(await session.run('return localStorage.length'), 0);
  });
  await inSession(async (session) => {
    assert.equal(await session.run('return pageStore.getItem("veltrane_test")'), 'kept 42');
    assert.equal(await session.run('return localStorage.getItem("veltrane_test")'), null);
  });
});

test('what the window kept in its own storage before is taken in once, then cleared there', async () => {
  // As an earlier version left it: figures in the web view's storage, and no store of the host's.
  await inSession((session) => session.run('localStorage.setItem("balance", "22.7"); localStorage.setItem("ledger::0xabc", "[]");'));
  const data = path.join(dataHome, 'veltrane', 'node', 'data');
  for (const name of fs.readdirSync(data)) if (name.startsWith('pages.sqlite3')) fs.rmSync(path.join(data, name));
  await inSession(async (session) => {
    assert.deepEqual(await session.run('return [pageStore.getItem("balance"), pageStore.getItem("ledger::0xabc")]'), ['22.7', '[]']);
    await session.runAsync('const done = arguments[0]; pageStore.flushed().then(done);');
    assert.equal(await session.run('return localStorage.length'), 0);
  });
  await inSession(async (session) => assert.equal(await session.run('return pageStore.getItem("balance")'), '22.7'));
});

test('a page from another origin gets no bridge', async () => {
  const session = await driver.newSession();
  try {
    await session.navigate('data:text/html,<title>outside</title><p>outside page</p>');
    assert.equal(await session.run('return document.title'), 'outside');
    assert.equal(await session.run('return typeof window.__VELTRANE__'), 'undefined');
    const answer = await session.runAsync(`const done = arguments[0];
      document.addEventListener('veltrane:reply', () => done('answered'));
      document.dispatchEvent(new CustomEvent('veltrane:invoke', { detail: JSON.stringify({ id: 1, cmd: 'get_node_public_key', args: {} }) }));
      setTimeout(() => done('no answer'), 1500);`);
    assert.equal(answer, 'no answer');
  } finally {
    await session.end().catch(() => {});
  }
});

// The page runs the node's duties: a page whose process ended (a crash, the
// system short of memory) is loaded again, in a process of its own, and the
// log says so. (WebDriver ends its session with the page it drove.)
test('a page whose process ends is loaded again', async () => {
  await inSession(async () => {
    const pageProcesses = () => spawnSync('pgrep', ['-f', 'WebKitWebProcess'], { encoding: 'utf8' }).stdout.trim().split('\n').filter(Boolean);
    const ended = pageProcesses();
    assert.ok(ended.length >= 1, 'the page has a process of its own');
    for (const pid of ended) process.kill(Number(pid), 'SIGKILL');
    await waitFor(() => /the page's process ended \(it crashed\); the page is loaded again\n/.test(appLog()), 10000, appLog);
    await waitFor(() => pageProcesses().some((pid) => !ended.includes(pid)), 10000, appLog);
    const loaded = pageProcesses();
    await sleep(3000);
    assert.deepEqual(pageProcesses(), loaded, 'the page loaded again lives');
    assert.equal(x11('state', TITLE), 'mapped');
  });
});
