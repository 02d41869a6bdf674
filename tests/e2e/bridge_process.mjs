// Starts the real headless bridge binary and speaks its protocol.
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { startAnnounced } from '../announced_process.mjs';

export const buildDir = process.env.VELTRANE_BUILD_DIR ?? path.resolve('build');

// VELTRANE_BRIDGE_SYSTEM=windows: the Windows build's bridge, run under wine
// (scripts/test-windows sets up the prefix and its server). Paths it is given
// are the same folders seen through wine's Z: drive; it stops on Ctrl+C, as
// a console program on Windows does (wine ends it outright on SIGTERM).
const windowsBuildDir = process.env.VELTRANE_WINDOWS_BUILD_DIR ?? path.resolve('build-windows');
const windowsPath = (value) => (value.startsWith('/') ? `Z:${value.replaceAll('/', '\\')}` : value);
const SYSTEMS = {
  linux: {
    command: (args) => [path.join(buildDir, 'veltrane-node-bridge'), args],
    path: (value) => value,
    stopSignal: 'SIGTERM',
  },
  windows: {
    command: (args) => ['wine', [path.join(windowsBuildDir, 'programs', 'veltrane-node-bridge.exe'), ...args.map(windowsPath)]],
    path: windowsPath,
    stopSignal: 'SIGINT',
  },
};
export const bridgeSystem = process.env.VELTRANE_BRIDGE_SYSTEM === 'windows' ? 'windows' : 'linux';
export const underWine = bridgeSystem === 'windows';
export const stopSignal = SYSTEMS[bridgeSystem].stopSignal;
// A path (or any argument) as the bridge of that system is given it.
export const seenByBridge = (value, system = bridgeSystem) => SYSTEMS[system].path(value);

// Without an XDG_DATA_HOME of the test's own, the bridge gets a fresh one
// (removed when it stops): a test never works in the account's real data.
// A test runs no background page of the node unless it names the browser for
// it (--background-browser).
export async function startBridge(args = [], env = {}, system = bridgeSystem) {
  const { command, path: seen, stopSignal: stopWith } = SYSTEMS[system];
  if (!args.includes('--background-browser')) args = [...args, '--no-background-page'];
  let ownData;
  if (env.XDG_DATA_HOME === undefined) {
    ownData = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-bridge-'));
    env = { ...env, XDG_DATA_HOME: ownData };
  }
  const removeOwnData = () => ownData && fs.rmSync(ownData, { recursive: true, force: true });
  let started;
  try {
    const seenEnv = Object.fromEntries(Object.entries(env).map(([k, v]) => [k, k.startsWith('XDG_') ? seen(v) : v]));
    started = await startAnnounced('bridge', ...command(args), { env: { ...process.env, ...seenEnv } });
  } catch (err) {
    removeOwnData();
    throw err;
  }
  const { child, ready, stderr } = started;
  const url = new URL(ready.url);
  const bridge = {
    child,
    ready,
    port: Number(url.port),
    url: ready.url,
    token: ready.token,
    // The owner's secret path: pages, assets and events are served under it.
    base: url.pathname,
    stderr,
    async invoke(cmd, args) {
      const body = args === undefined ? { cmd } : { cmd, args };
      const res = await request(this, 'POST', '/__bridge/invoke', JSON.stringify(body), {
        'Content-Type': 'application/json',
        'X-Veltrane-Token': this.token,
      });
      if (res.status !== 200) throw new Error(`invoke ${cmd}: HTTP ${res.status} ${res.body}`);
      return JSON.parse(res.body);
    },
    dataHome: env.XDG_DATA_HOME,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) {
        removeOwnData();
        return child.exitCode;
      }
      child.kill(stopWith);
      const [code] = await once(child, 'exit');
      removeOwnData();
      return code;
    },
  };
  return bridge;
}

// A path under the owner's secret path: '/index.html' -> '/SECRET/index.html'.
export const owned = (bridge, pathname) => bridge.base + pathname.replace(/^\//, '');

// A raw HTTP request, so that tests can send any Host or Origin header.
export function request(bridge, method, pathname, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port: bridge.port, method, path: pathname, headers: { Host: `127.0.0.1:${bridge.port}`, ...headers } },
      (res) => {
        let data = '';
        res.setEncoding('utf8');
        res.on('data', (d) => { data += d; });
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
        // A server that dies mid-answer (the crash tests kill it) ends the request too.
        res.on('close', () => { if (!res.complete) reject(new Error('the connection closed mid-answer')); });
      },
    );
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// Opens the event stream and collects messages until stop() is called.
export function openEvents(bridge, token = bridge.token) {
  const messages = [];
  const waiters = [];
  let response;
  const ready = new Promise((resolve, reject) => {
    const req = http.get(
      {
        host: '127.0.0.1',
        port: bridge.port,
        path: owned(bridge, `/__bridge/events?token=${encodeURIComponent(token)}`),
      },
      (res) => {
        response = res;
        resolve(res);
        let buffer = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => {
          buffer += chunk;
          let cut;
          while ((cut = buffer.indexOf('\n\n')) >= 0) {
            const block = buffer.slice(0, cut);
            buffer = buffer.slice(cut + 2);
            const event = /^event: (.*)$/m.exec(block);
            const data = /^data: (.*)$/m.exec(block);
            if (event && data) messages.push({ event: event[1], data: data[1] });
            for (const w of [...waiters]) w();
          }
        });
      },
    );
    req.on('error', reject);
  });
  return {
    ready,
    messages,
    async until(pred, timeoutMs = 10000) {
      const deadline = Date.now() + timeoutMs;
      while (!pred(messages)) {
        if (Date.now() > deadline) throw new Error(`timed out; events so far: ${JSON.stringify(messages.slice(-5))}`);
        await new Promise((r) => { waiters.push(r); setTimeout(r, 100); });
        waiters.length = 0;
      }
      return messages;
    },
    close() { response?.destroy(); },
  };
}
