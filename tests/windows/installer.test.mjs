// The installer (scripts/build-windows --installer) under wine: a silent
// install puts the two programs and the uninstaller under
// LocalAppData\Programs, a Start-menu entry and the Apps-list entry; the
// uninstaller removes them and keeps the wallet's data unless /REMOVEDATA.
// Every program it puts in place, the uninstaller and the installer itself
// carry an Authenticode signature (the build's test publisher here).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const out = process.env.VELTRANE_WINDOWS_BUILD_DIR ?? path.resolve('build-windows');
const version = JSON.parse(fs.readFileSync('package.json', 'utf8')).version;
const installer = path.join(out, `Veltrane Node_${version}_x64-setup.exe`);
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\network.veltrane.Node';

const wine = (...args) => execFileSync('wine', args, { encoding: 'utf8', timeout: 120000 }).replace(/\r\n/g, '\n');
// A folder of the prefix, as Windows names it and as it is here.
const folder = (variable) => {
  const windows = wine('cmd', '/c', `echo %${variable}%`).trim();
  return { windows, here: execFileSync('winepath', ['-u', windows], { encoding: 'utf8' }).trim() };
};
// Whether a process of that program runs (wine's processes carry the
// Windows program's path as their command line).
const running = (program) => fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).some((pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(program);
  } catch {
    return false;
  }
});
async function until(what, check, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (await new Promise((r) => setTimeout(r, 500)); !check(); await new Promise((r) => setTimeout(r, 200)))
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
}
const registered = () => {
  try {
    return wine('reg', 'query', UNINSTALL_KEY);
  } catch {
    return null;
  }
};

const testAuthority = path.join(out, 'signing', 'test-ca.pem');
// osslsigncode verifies the signature, the file's digest under it and the
// publisher's chain up to the build's test authority.
function assertSigned(file) {
  const verified = spawnSync('osslsigncode', ['verify', '-CAfile', testAuthority, '-in', file], { encoding: 'utf8' });
  assert.equal(verified.status, 0, `${path.basename(file)}: ${verified.stdout}${verified.stderr}`);
  assert.match(verified.stdout, /Signature verification: ok/);
  assert.match(verified.stdout, /Subject: \/O=Veltrane\/CN=Veltrane Node test publisher/);
}
const versionInfo = (file) => JSON.parse(execFileSync('/usr/bin/python3', ['tests/windows/version_info.py', file], { encoding: 'utf8' }));

test('the installer is signed and says its version; a changed byte breaks the signature', () => {
  assertSigned(installer);
  assert.deepEqual(versionInfo(installer), {
    fileVersion: `${version}.0`,
    strings: {
      CompanyName: 'Veltrane', FileDescription: 'Veltrane Node installer', FileVersion: version,
      LegalCopyright: 'Veltrane', ProductName: 'Veltrane Node', ProductVersion: version,
    },
  });
  const changed = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-signed-')), 'changed.exe');
  const bytes = fs.readFileSync(installer);
  bytes[4096] ^= 1;
  fs.writeFileSync(changed, bytes);
  const refused = spawnSync('osslsigncode', ['verify', '-CAfile', testAuthority, '-in', changed], { encoding: 'utf8' });
  assert.notEqual(refused.status, 0);
  fs.rmSync(path.dirname(changed), { recursive: true });
});

test('installs for the user, and uninstalls keeping the data unless asked', async () => {
  assert.ok(fs.existsSync(installer), `${installer} is missing`);
  const local = folder('LOCALAPPDATA');
  const roaming = folder('APPDATA');
  const installed = path.join(local.here, 'Programs', 'Veltrane Node');
  const shortcut = path.join(roaming.here, 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'Veltrane Node.lnk');
  const wallet = path.join(roaming.here, 'veltrane', 'node', 'data', 'wallet.json');
  const uninstall = `${local.windows}\\Programs\\Veltrane Node\\uninstall.exe`;

  for (const removeData of [false, true]) {
    wine(installer, '/S');
    assert.ok(fs.existsSync(installed), `not installed; ${path.dirname(installed)} holds ${fs.readdirSync(path.dirname(installed))}`);
    assert.deepEqual(fs.readdirSync(installed).sort(), ['uninstall.exe', 'veltrane-node-bridge.exe', 'veltrane-node.exe']);
    assert.ok(fs.existsSync(shortcut));
    const entry = registered();
    assert.match(entry, new RegExp(`DisplayVersion\\s+REG_SZ\\s+${version.replaceAll('.', '\\.')}`));
    assert.match(entry, /UninstallString\s+REG_SZ\s+"C:\\users\\.*\\Veltrane Node\\uninstall\.exe"/);
    assert.equal(wine(`${local.windows}\\Programs\\Veltrane Node\\veltrane-node.exe`, '--version'), `veltrane-node ${version}\n`);
    if (!removeData) {
      for (const name of fs.readdirSync(installed)) assertSigned(path.join(installed, name));
      for (const name of ['veltrane-node.exe', 'veltrane-node-bridge.exe'])
        assert.equal(versionInfo(path.join(installed, name)).strings.ProductVersion, version, name);
    }

    fs.mkdirSync(path.dirname(wallet), { recursive: true });
    fs.writeFileSync(wallet, '{}');
    // The uninstaller runs from a copy of itself (Au_.exe) and answers at once.
    wine(uninstall, '/S', ...(removeData ? ['/REMOVEDATA'] : []));
    await until('the uninstaller to end', () => !running('Au_.exe'));
    assert.equal(fs.existsSync(installed), false);
    assert.equal(fs.existsSync(shortcut), false);
    assert.equal(registered(), null);
    assert.equal(fs.existsSync(wallet), !removeData, removeData ? 'data removed when asked' : 'data kept');
  }
});
