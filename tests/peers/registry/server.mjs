#!/usr/bin/env node
// The registry's database for tests and local runs: firebase-server (the
// Realtime Database's websocket protocol, and its REST API for reading back)
// on loopback.
//
//   node tests/peers/registry/server.mjs [--port N] [--data FILE] [--announce HOST:PORT]
//
// The server tells each client the host to come back to after a dropped
// connection: its own address, or --announce (a relay in front of it).
// Prints one line {"url":"http://127.0.0.1:PORT"} when ready; the pages'
// databaseURL is that address with "?ns=" and any namespace name.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const FirebaseServer = require('firebase-server');

const { values } = parseArgs({
  options: { port: { type: 'string', default: '0' }, data: { type: 'string' }, announce: { type: 'string' } },
});
const port = Number(values.port);
if (!/^\d+$/.test(values.port) || port > 65535) {
  process.stderr.write('server.mjs: --port takes a number from 0 to 65535\n');
  process.exit(2);
}
const data = values.data ? JSON.parse(fs.readFileSync(values.data, 'utf8')) : null;

const server = new FirebaseServer({ port, address: '127.0.0.1', rest: true }, 'veltrane-test-registry', data);
server.https.on('error', (err) => {
  process.stderr.write(`server.mjs: ${err.message}\n`);
  process.exit(1);
});
server.https.on('listening', () => {
  server.name = values.announce ?? `127.0.0.1:${server.getPort()}`;
  process.stdout.write(`${JSON.stringify({ url: `http://127.0.0.1:${server.getPort()}` })}\n`);
});

const stop = () => server.close().then(() => process.exit(0), () => process.exit(1));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
