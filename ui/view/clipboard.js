// Copying text: the clipboard API, else the copy command on a hidden field
// (inside the newest dialog, so that the focus stays there).
import { registerFeature } from '../core/features.js';

export async function copyText(value) {
  const text = String(value ?? '');
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (err) {
      // fall through to the copy command
    }
  }
  // Inside the open dialog, if any, so that selecting it keeps the focus there;
  // the focus goes back to where it was.
  const before = document.activeElement;
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.setAttribute('aria-hidden', 'true');
  area.style.cssText = 'position:fixed;top:0;left:0;opacity:0;pointer-events:none;';
  const dialogs = document.querySelectorAll('.dialog-modal');
  (dialogs[dialogs.length - 1] ?? document.body).appendChild(area);
  area.select();
  let copied;
  try {
    copied = document.execCommand('copy');
  } catch (err) {
    copied = false;
  }
  area.remove();
  if (before && before !== document.body && before.isConnected && typeof before.focus === 'function') before.focus();
  return copied;
}

registerFeature({ facilities: { copyText } });
