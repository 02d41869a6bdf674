// Both programs answer --help and --version on their own, without a display
// and without starting anything.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { buildDir } from './bridge_process.mjs';

const version = JSON.parse(fs.readFileSync('package.json', 'utf8')).version;
const programs = ['veltrane-node', 'veltrane-node-bridge'].filter((p) => fs.existsSync(path.join(buildDir, p)));

test('--version and --help answer at once, even with no display', () => {
  assert.ok(programs.includes('veltrane-node-bridge'));
  for (const program of programs) {
    const run = (arg) => execFileSync(path.join(buildDir, program), [arg], { encoding: 'utf8', env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '' }, timeout: 10000 });
    assert.equal(run('--version'), `${program} ${version}\n`, program);
    assert.match(run('--help'), new RegExp(`^usage: ${program} .*--version`, 's'), program);
  }
});
