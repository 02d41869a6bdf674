// When the node engine and the peer list may call the network's API: only at
// an absolute address; in desktop mode at any origin, as the dashboard's own
// client does (the host's pages have an origin no API shares); in web mode
// only on the page's own origin.
import { isDesktopMode } from '../core/host.js';

// The page's own origin, or null where there is none to compare with.
export function pageOrigin() {
  const origin = typeof location !== 'undefined' ? location.origin : undefined;
  return typeof origin === 'string' && origin !== 'null' ? origin : null;
}

export function remoteCallAllowed(base) {
  if (typeof base !== 'string' || base === '') return false;
  let url;
  try {
    url = new URL(base);
  } catch {
    return false;
  }
  if (isDesktopMode()) return true;
  const origin = pageOrigin();
  return origin !== null && url.origin === origin;
}
