#!/usr/bin/env node
// The registry's database for tests and local runs: firebase-server (the
// Realtime Database's websocket protocol, and its REST API for reading back)
// on loopback.
//
//   node tests/peers/registry/server.mjs [--port N] [--data FILE] [--announce HOST:PORT] [--memory-limit-mb N]
//
// It keeps the whole database in memory and answers every change to a
// watched path with that path's value, so a test that floods it could make
// it grow without end: past --memory-limit-mb (default 1024) of resident
// memory it stops with status 3 and says so, and a test fails instead of
// the machine running out of memory. Start it with a heap limit as well
// (database_process.mjs does).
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
  options: {
    port: { type: 'string', default: '0' },
    data: { type: 'string' },
    announce: { type: 'string' },
    'memory-limit-mb': { type: 'string', default: '1024' },
  },
});
const port = Number(values.port);
if (!/^\d+$/.test(values.port) || port > 65535) {
  process.stderr.write('server.mjs: --port takes a number from 0 to 65535\n');
  process.exit(2);
}
const limitMb = Number(values['memory-limit-mb']);
if (!/^\d+$/.test(values['memory-limit-mb']) || limitMb < 64) {
  process.stderr.write('server.mjs: --memory-limit-mb takes a number of at least 64\n');
  process.exit(2);
}
setInterval(() => {
  const rssMb = process.memoryUsage.rss() / (1 << 20);
  if (rssMb <= limitMb) return;
  process.stderr.write(`server.mjs: stopping: ${Math.round(rssMb)} MiB in use, past the limit of ${limitMb} MiB\n`);
  process.exit(3);
}, 200).unref();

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
