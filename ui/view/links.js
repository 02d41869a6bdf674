// Outside links: opened by the host's opener in desktop mode, else by the
// browser; a link that cannot be opened says so.
import { registerFeature } from '../core/features.js';
import { pageBridge } from '../core/host.js';
import { toast } from './toasts.js';

export async function openExternal(url) {
  const bridge = pageBridge();
  if (bridge && bridge.opener && typeof bridge.opener.openUrl === 'function') {
    try {
      await bridge.opener.openUrl(url);
      return;
    } catch (err) {
      console.error('The host could not open the link', err);
    }
  }
  try {
    const link = document.createElement('a');
    link.href = url;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return;
  } catch (err) {
    // next way
  }
  try {
    if (window.open(url, '_blank', 'noopener,noreferrer')) return;
  } catch (err) {
    // reported below
  }
  toast('Unable to open external link from the desktop app', 'error');
  throw new Error('EXTERNAL_OPEN_FAILED');
}

registerFeature({ facilities: { openExternal } });
