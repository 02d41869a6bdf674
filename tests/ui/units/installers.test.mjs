// Which installer of a release the update check may open: this platform's
// only, never another's.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installerFor, platformName } from '../../../ui/webapi/installers.js';

test('a release gives this platform\'s installer or none', () => {
  const builtIn = { windows: { nsis: 'https://site/setup.exe', msi: 'https://site/setup.msi' } };
  const cases = [
    // release, platform, installer
    [{ platforms: { 'linux-x86_64': { url: 'https://d/v.deb' } } }, 'linux-x86_64', 'https://d/v.deb'],
    [{ platforms: { 'windows-x86_64': { url: 'https://d/v.exe' } } }, 'linux-x86_64', ''],
    [{ version: '0.2.0' }, 'linux-x86_64', ''],  // the built-in table is Windows' only
    [{ version: '0.2.0' }, 'windows-x86_64', 'https://site/setup.exe'],
    [{ downloads: { nsis: 'https://d/a.exe', deb: 'https://d/a.deb' } }, 'linux-x86_64', 'https://d/a.deb'],
    [{ downloads: { nsis: 'https://d/a.exe', deb: 'https://d/a.deb' } }, 'windows-x86_64', 'https://d/a.exe'],
    [{ downloads: { msi: 'https://d/a.msi' } }, 'linux-x86_64', ''],
    [{ platform: 'windows', downloads: { appimage: 'https://d/a.AppImage' } }, 'linux-x86_64', ''],
    [{ platform: 'linux', url: 'https://d/a.AppImage?x=1' }, 'linux-x86_64', 'https://d/a.AppImage?x=1'],
    [{ url: 'https://d/setup.exe' }, 'linux-x86_64', ''],
    [{ url: 'https://d/setup.exe' }, 'windows-x86_64', 'https://site/setup.exe'],  // as before: the table first
    [{ downloads: { deb: 5 } }, 'linux-x86_64', ''],
    [null, 'linux-x86_64', ''],
    [{ platforms: [] }, 'linux-x86_64', ''],
  ];
  for (const [release, platform, installer] of cases) {
    assert.equal(installerFor(release, platform, builtIn), installer, `${JSON.stringify(release)} on ${platform}`);
  }
  assert.equal(platformName('linux-x86_64'), 'Linux');
  assert.equal(platformName('windows-x86_64'), 'Windows');
});
