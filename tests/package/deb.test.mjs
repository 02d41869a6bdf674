// The .deb package as a person gets it: built by CPack from the build
// folder, checked by the desktop's validators, installed with apt-get, its
// program started from /usr/bin under Xvfb until the lock screen shows, and
// removed again without leaving a file behind. Installing needs root.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { before, test } from 'node:test';

import { buildDir } from '../e2e/bridge_process.mjs';
import { x11 } from '../window/webdriver.mjs';

const PACKAGE = 'veltrane-node-beta';
const TITLE = 'Veltrane Node';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const run = (program, args, options = {}) => execFileSync(program, args, { encoding: 'utf8', ...options });
const asRoot = process.getuid?.() === 0;
let deb;

before(() => {
  run('cpack', ['-G', 'DEB'], { cwd: buildDir, stdio: ['ignore', 'ignore', 'inherit'] });
  const built = fs.readdirSync(buildDir).filter((f) => f.startsWith(`${PACKAGE}_`) && f.endsWith('_amd64.deb'));
  assert.equal(built.length, 1, `one package in ${buildDir}: ${built}`);
  deb = path.join(buildDir, built[0]);
});

test('the package holds both programs, the desktop entry, icons, AppStream metadata and man pages, all valid', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-deb-'));
  try {
    run('dpkg-deb', ['-x', deb, root]);
    const usr = path.join(root, 'usr');
    const expected = [
      'bin/veltrane-node', 'bin/veltrane-node-bridge',
      'share/applications/network.veltrane.Node.desktop',
      'share/metainfo/network.veltrane.Node.metainfo.xml',
      'share/icons/hicolor/scalable/apps/network.veltrane.Node.svg',
      ...[16, 24, 32, 48, 64, 128, 256, 512].map((s) => `share/icons/hicolor/${s}x${s}/apps/network.veltrane.Node.png`),
      'share/man/man1/veltrane-node.1.gz', 'share/man/man1/veltrane-node-bridge.1.gz',
      'lib/systemd/user/veltrane-node-bridge.service',
    ];
    for (const file of expected) assert.ok(fs.existsSync(path.join(usr, file)), `${file} is in the package`);
    // Each PNG is the size its folder says.
    for (const s of [16, 48, 256]) {
      const png = fs.readFileSync(path.join(usr, `share/icons/hicolor/${s}x${s}/apps/network.veltrane.Node.png`));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [s, s]);
    }
    // The user service runs the installed bridge (systemd finds it in /usr/bin).
    assert.match(fs.readFileSync(path.join(usr, 'lib/systemd/user/veltrane-node-bridge.service'), 'utf8'), /^ExecStart=veltrane-node-bridge$/m);
    run('desktop-file-validate', [path.join(usr, 'share/applications/network.veltrane.Node.desktop')]);
    run('appstreamcli', ['validate', '--no-net', path.join(usr, 'share/metainfo/network.veltrane.Node.metainfo.xml')]);
    for (const page of ['veltrane-node', 'veltrane-node-bridge']) {
      const check = spawnSync('man', ['--warnings', '-l', path.join(usr, `share/man/man1/${page}.1.gz`)], { encoding: 'utf8', env: { ...process.env, MANWIDTH: '80' } });
      assert.equal(check.status, 0, check.stderr);
      assert.equal(check.stderr, '', `${page}(1) formats without warnings`);
      assert.match(check.stdout, new RegExp(`^NAME\\n\\s+${page} `, 'm'));
    }
    // Dependencies come from the programs' own libraries.
    const depends = run('dpkg-deb', ['-f', deb, 'Depends']);
    for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libssl3', 'libargon2-1']) assert.match(depends, new RegExp(library));
    for (const program of ['veltrane-node', 'veltrane-node-bridge']) {
      assert.equal(run(path.join(usr, 'bin', program), ['--version']).trim(), `${program} 0.1.3`);
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('installed with apt-get, the program starts from /usr/bin and shows its lock screen; removing it leaves nothing', { skip: !asRoot && 'installing a package needs root' }, async () => {
  run('apt-get', ['install', '-y', '-qq', '--no-install-recommends', deb], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: ['ignore', 'ignore', 'inherit'] });
  let files;
  try {
    files = run('dpkg', ['-L', PACKAGE]).split('\n').filter((f) => f.startsWith('/usr/') && fs.statSync(f).isFile());
    assert.ok(files.includes('/usr/bin/veltrane-node'));
    assert.equal(run('veltrane-node', ['--version']).trim(), 'veltrane-node 0.1.3');

    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-installed-'));
    const env = { ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'), XDG_STATE_HOME: path.join(home, 'state') };
    const app = spawn('/usr/bin/veltrane-node', [], { env, stdio: 'ignore' });
    try {
      const until = Date.now() + 30000;
      while (x11('state', TITLE) !== 'mapped') {
        assert.ok(Date.now() < until && app.exitCode === null, 'the installed program shows its window');
        await sleep(200);
      }
      // The lock screen: a drawn page (text, the globe, gradients), on the
      // application's dark background; a blank view has a colour or two.
      let colours = 0;
      let common = '';
      for (let i = 0; i < 50 && colours < 200; i++) {
        await sleep(200);
        [colours, common] = x11('colours', TITLE).split(' ');
        colours = Number(colours);
      }
      assert.ok(colours >= 200, `the page is drawn (${colours} colours)`);
      const [r, g, b] = [0, 2, 4].map((i) => parseInt(common.slice(i, i + 2), 16));
      assert.ok(r + g + b < 150, `the window's main colour is dark (#${common})`);
    } finally {
      app.kill('SIGTERM');
      const [code] = await once(app, 'exit');
      assert.equal(code, 0);
      fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  } finally {
    run('apt-get', ['remove', '-y', '-qq', '--purge', PACKAGE], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: ['ignore', 'ignore', 'inherit'] });
  }
  assert.equal(spawnSync('dpkg', ['-s', PACKAGE]).status, 1, 'the package is gone');
  for (const file of files) assert.ok(!fs.existsSync(file), `${file} was removed`);
});
