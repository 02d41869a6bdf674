// The software update check: the host's updater first, then the network's
// release information with a link to the installer.
import { apiUrl, fetchJson, record } from '../webapi/api.js';
import { deployment } from '../deployment.js';
import { registerFeature } from '../core/features.js';
import { runHook } from '../core/hooks.js';
import { openExternal } from '../view/links.js';
import { toast } from '../view/toasts.js';
import { isDesktopMode, pageBridge } from '../core/host.js';
import { installerFor, platformName } from '../webapi/installers.js';
import { runtimeLog } from '../view/runtime-log.js';
import { compareVersions, normalizeVersion } from '../webapi/versions.js';

export const FALLBACK_VERSION = '0.1.3';

// The installers on the product's website when a release names none.
const BUILT_IN_RELEASES = {
  windows: {
    nsis: `${deployment.productSite}/download/release/bundle/nsis/Veltrane%20Node_0.1.3_x64-setup.exe`,
    msi: `${deployment.productSite}/download/release/bundle/msi/Veltrane%20Node_0.1.3_x64_en-US.msi`,
  },
};

// The release member of this platform, as the host's updater asks for it.
export function releasePlatform() {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return /Windows/i.test(agent) ? 'windows-x86_64' : 'linux-x86_64';
}

export async function getCurrentAppVersion() {
  if (isDesktopMode()) {
    try {
      const version = await pageBridge().app.getVersion();
      if (typeof version === 'string' && version) return version;
    } catch (err) {
      console.warn('Unable to read the application version', err);
    }
  }
  return FALLBACK_VERSION;
}

const text = (value) => (typeof value === 'string' && value !== '' ? value : undefined);

// The release's installer for this platform, or '' (never another platform's).
export function getPreferredInstallerUrl(release) {
  return installerFor(release, releasePlatform(), BUILT_IN_RELEASES);
}

// Whether the host took the update in hand: installed it (and is
// relaunching into it), or downloaded and verified it and said why it could
// not install it (a package that needs an administrator: what to run).
async function updateThroughHost() {
  const bridge = pageBridge();
  let update;
  try {
    if (!bridge?.updater) throw new Error('the page bridge offers no updater');
    update = await bridge.updater.check();
    if (!update) return false;
    await update.download();
  } catch (err) {
    console.error('Native updater failed, falling back to release link', err);
    return false;
  }
  try {
    await update.install();
  } catch (err) {
    const message = `Update ${update.version}: ${err instanceof Error ? err.message : String(err)}`;
    runtimeLog(message);
    toast(message, 'error', 20000);
    return true;
  }
  runtimeLog(`Update downloaded. Relaunching into ${update.version}`);
  toast(`Installing update ${update.version}`, 'info', 5000);
  await bridge.process.relaunch().catch((err) => console.error('The relaunch failed', err));
  return true;
}

export async function updateNode() {
  try {
    const current = await getCurrentAppVersion();
    if (isDesktopMode() && (await updateThroughHost())) return;
    let release;
    try {
      const platform = releasePlatform();
      const body = await fetchJson(apiUrl('/api/update', { platform, channel: 'stable' }));
      if (body === undefined) throw new Error('the release answer is not JSON');
      release = record(body);
      const latest = text(release.version) ?? FALLBACK_VERSION;
      const installer = getPreferredInstallerUrl(release);
      if (compareVersions(current, latest) < 0 && !installer) {
        const message = `No installer for ${platformName(platform)} in release ${latest}; see the release page`;
        runtimeLog(message);
        toast(message, 'info', 5000);
        return;
      }
      if (compareVersions(current, latest) < 0) {
        runtimeLog(`Update available: ${current} -> ${latest}`);
        runHook('notify:update', { version: latest });
        toast(`Update ${latest} available. Opening installer download.`, 'info', 5000);
        try {
          await openExternal(installer);
        } catch {
          toast('Update found, but the installer link could not be opened', 'error');
        }
        return;
      }
    } catch (err) {
      console.error('Update check error', err);
      toast('Unable to check for updates', 'error');
      return;
    }
    runtimeLog(`Node software up to date (${current})`);
    toast(`Node is up to date (${current})`, 'success');
  } catch (err) {
    console.error('Update check error', err);
    toast('Unable to check for updates', 'error');
  }
}

registerFeature({
  actions: { updateNode },
  facilities: { getCurrentAppVersion, normalizeVersion, compareVersions, getPreferredInstallerUrl },
});
