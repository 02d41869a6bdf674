// Starts the test network service as people and tests do, and speaks to it.
import crypto from 'node:crypto';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startAnnounced } from '../../announced_process.mjs';

export const serverScript = fileURLToPath(new URL('./server.mjs', import.meta.url));

// Folders for state and peer files, removed when the test process ends.
const made = [];
process.on('exit', () => made.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));

export function tempDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-network-'));
  made.push(dir);
  return dir;
}

// Starts the service; `args` are added to the command line after the state file.
export async function startNetwork({ stateFile = path.join(tempDir(), 'state.json'), args = [] } = {}) {
  const { child, ready, stderr } = await startAnnounced('the network service', process.execPath, [
    serverScript, '--port', '0', '--state', stateFile, ...args,
  ]);
  return {
    child,
    ready,
    url: ready.url,
    stateFile,
    stderr,
    // Answers { status, headers, body } with the body parsed when it is JSON.
    async request(method, pathname, { body, query, headers = {} } = {}) {
      const url = new URL(pathname, ready.url);
      for (const [k, v] of Object.entries(query ?? {})) url.searchParams.set(k, v);
      const init = { method, headers: { ...headers } };
      if (body !== undefined) {
        init.body = typeof body === 'string' ? body : JSON.stringify(body);
        init.headers['Content-Type'] ??= 'application/json';
      }
      const res = await fetch(url, init);
      const text = await res.text();
      let json;
      try { json = JSON.parse(text); } catch { json = undefined; }
      return { status: res.status, headers: res.headers, body: json, text };
    },
    get(pathname, query, headers) { return this.request('GET', pathname, { query, headers }); },
    post(pathname, body, headers) { return this.request('POST', pathname, { body, headers }); },
    // With --test-controls: answers to requests matching `rule` go wrong
    // (misbehaviour.mjs) until reset(); release() sends the held ones.
    async misbehave(rule) { return checked(await this.post('/test/misbehave', rule)); },
    async release() { return checked(await this.post('/test/release', {})); },
    async reset() { return checked(await this.post('/test/reset', {})); },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return child.exitCode;
      child.kill('SIGTERM');
      const [code] = await once(child, 'exit');
      return code;
    },
  };
}

function checked(answer) {
  if (answer.status !== 200) throw new Error(`the test control failed: ${answer.status} ${answer.text}`);
  return answer.body;
}

// A wallet as the host keeps one: an Ed25519 key, its Base64 public key and
// its address, signing text (as UTF-8) or bytes with Node's own Ed25519.
export function makeWallet() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  return {
    publicKey: raw.toString('base64'),
    address: '0x' + crypto.createHash('sha256').update(raw).digest('hex').slice(0, 40),
    sign: (data) => crypto.sign(null, Buffer.from(data, 'utf8'), privateKey).toString('base64'),
  };
}

// A made-up address nobody holds the key of.
export const someAddress = () => '0x' + crypto.randomBytes(20).toString('hex');
