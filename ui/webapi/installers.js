// Which installer of a release belongs to this platform. A release names
// installers per platform, in a "downloads" list or by one address; an
// installer of another platform is never the answer, so a release without
// one for this platform gives none.
const KINDS = {
  windows: { name: 'Windows', keys: ['nsis', 'exe', 'msi'], endings: ['.exe', '.msi'] },
  linux: { name: 'Linux', keys: ['appimage', 'deb', 'rpm'], endings: ['.appimage', '.deb', '.rpm'] },
};

const text = (value) => (typeof value === 'string' && value !== '' ? value : undefined);
const record = (value) => (value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {});

// "windows-x86_64" -> "windows".
export const platformFamily = (platform) => String(platform).split('-')[0].toLowerCase();

// The platform's name for people ("Linux").
export const platformName = (platform) => KINDS[platformFamily(platform)]?.name ?? platform;

function endsAsInstallerOf(family, url) {
  const path = url.split(/[?#]/)[0].toLowerCase();
  return KINDS[family].endings.some((ending) => path.endsWith(ending));
}

// The installer address for `platform` ("linux-x86_64"), or '' when the
// release has none for it. `builtIn`: installers known without a release,
// by family, used only when the release lists no downloads at all.
export function installerFor(release, platform, builtIn = {}) {
  const r = record(release);
  const family = platformFamily(platform);
  const kind = KINDS[family];
  if (!kind) return '';
  const own = text(record(record(r.platforms)[platform]).url);
  if (own) return own;
  const named = text(r.platform)?.toLowerCase();
  if (named && platformFamily(named) !== family) return '';
  const downloads = record(r.downloads && typeof r.downloads === 'object' ? r.downloads : builtIn[family]);
  for (const key of kind.keys) if (text(downloads[key])) return downloads[key];
  const url = text(r.url);
  return url && endsAsInstallerOf(family, url) ? url : '';
}
