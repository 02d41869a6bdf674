// The pages name no host command and no host event that the declared
// contract (ui/core/host-contract.js) leaves out; the host's own tests check
// the contract against its command table.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { HOST_COMMANDS, HOST_EVENTS, REFUSED_TO_PAGES } from '../../../ui/core/host-contract.js';

function sources(folder, pattern) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => pattern.test(name))
    .map((name) => path.join(folder, name));
}

const pageCode = [...sources('ui', /\.js$/), ...sources('host/shell', /\.js$/)]
  .map((file) => [file, fs.readFileSync(file, 'utf8')]);

// Calls with a literal name: invoke('x'), callHost('x'), host('x'), listen('x'), onHostEvent('x').
const named = (call) => {
  const found = new Map();
  const pattern = new RegExp(`\\b(?:${call})\\(\\s*'([^']+)'`, 'g');
  for (const [file, text] of pageCode) for (const [, name] of text.matchAll(pattern)) found.set(name, file);
  return found;
};

test('every host command a page calls is in the contract', () => {
  const called = named('invoke|callHost|host|hostCommand');
  // The node controls name their commands in a table of their own.
  for (const command of ['node_start', 'node_stop', 'node_pause', 'node_resume']) called.set(command, 'ui/node/node-controls.js');
  assert.ok(called.size > 20, `found ${called.size}`);
  for (const [name, file] of called) {
    assert.ok(HOST_COMMANDS.includes(name) || REFUSED_TO_PAGES.includes(name), `${file} calls ${name}, which the contract does not list`);
  }
});

test('every host event a page listens to is in the contract', () => {
  const listened = named('listen|onHostEvent');
  assert.ok(listened.size >= 4);
  for (const [name, file] of listened) assert.ok(HOST_EVENTS.includes(name), `${file} listens to ${name}, which the contract does not list`);
});
