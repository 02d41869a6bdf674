#!/usr/bin/env node
// The local test network: one service answering the network's web API on
// loopback, for tests and for trying the application offline.
//
//   node tests/peers/network/server.mjs --port 0 --state FILE [--release FILE]
//        [--peers FILE] [--origin ORIGIN]... [--difficulty PREFIX] [--test-controls]
//
// Prints one line {"url":"http://127.0.0.1:PORT"} when ready.
import { parseArgs } from 'node:util';

import { checkOriginPattern, DEFAULT_ORIGINS } from './cors.mjs';
import { createService } from './service.mjs';
import { openStateFile } from './state_file.mjs';

const USAGE = `usage: node tests/peers/network/server.mjs --state FILE [options]
  --port N             listen on 127.0.0.1:N (0, the default: any free port)
  --state FILE         the service's state (JSON, kept across restarts)
  --release FILE       the release the update check answers (JSON, read at every request)
  --peers FILE         addresses the peer directory lists first (JSON list, read at every request)
  --origin ORIGIN      a page origin allowed to call from a browser; repeatable; a port may be "*"
                       (default: ${DEFAULT_ORIGINS.join(' ')})
  --difficulty PREFIX  what a proof hash starts with (default 00000)
  --test-controls      offer /test/misbehave, /test/release and /test/reset, through which tests
                       make answers go wrong (see misbehaviour.mjs); never for real use
`;

function fail(message) {
  process.stderr.write(`server.mjs: ${message}\n${USAGE}`);
  process.exit(2);
}

function readOptions(argv) {
  let values;
  try {
    ({ values } = parseArgs({
      args: argv,
      options: {
        port: { type: 'string', default: '0' },
        state: { type: 'string' },
        release: { type: 'string' },
        peers: { type: 'string' },
        origin: { type: 'string', multiple: true },
        difficulty: { type: 'string', default: '00000' },
        'test-controls': { type: 'boolean', default: false },
        help: { type: 'boolean' },
      },
    }));
  } catch (e) {
    fail(e.message);
  }
  if (values.help) {
    process.stdout.write(USAGE);
    process.exit(0);
  }
  const port = Number(values.port);
  if (!/^\d+$/.test(values.port) || port > 65535) fail('--port takes a number from 0 to 65535');
  if (!values.state) fail('--state FILE is required');
  if (!/^[0-9a-f]*$/.test(values.difficulty)) fail('--difficulty takes lower-case hexadecimal digits');
  const origins = values.origin ?? [...DEFAULT_ORIGINS];
  try {
    origins.forEach(checkOriginPattern);
  } catch (e) {
    fail(e.message);
  }
  return { port, stateFile: values.state, releaseFile: values.release, peersFile: values.peers, origins, difficulty: values.difficulty, testControls: values['test-controls'] };
}

const options = readOptions(process.argv.slice(2));
let store;
try {
  store = openStateFile(options.stateFile);
} catch (e) {
  process.stderr.write(`server.mjs: cannot read the state file ${options.stateFile}: ${e.message}\n`);
  process.exit(1);
}

const server = createService(store, options);
server.on('error', (e) => {
  process.stderr.write(`server.mjs: ${e.message}\n`);
  process.exit(1);
});
server.listen(options.port, '127.0.0.1', () => {
  const { port } = server.address();
  options.peerBase = `ws://127.0.0.1:${port}/p2p`;
  process.stdout.write(JSON.stringify({ url: `http://127.0.0.1:${port}` }) + '\n');
});

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    server.close();
    server.closeAllConnections();
    process.exit(0);
  });
}
