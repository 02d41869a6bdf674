// The dashboard's way to the desktop host. The page bridge is looked up at
// every use: its presence is what desktop mode means.
import { registerFeature } from './features.js';

export function pageBridge() {
  return typeof window !== 'undefined' && window.__VELTRANE__ ? window.__VELTRANE__ : null;
}

// The bridge's invoke operation: first on its core facet, then on the bridge itself.
export function hostInvoke() {
  const bridge = pageBridge();
  if (!bridge) return null;
  if (bridge.core && typeof bridge.core.invoke === 'function') return bridge.core.invoke.bind(bridge.core);
  if (typeof bridge.invoke === 'function') return bridge.invoke.bind(bridge);
  return null;
}

export function isDesktopMode() {
  return hostInvoke() !== null;
}

// Desktop mode: the command's answer or the host's error text, unchanged.
// Web mode: a console warning and no answer.
export async function invokeSafe(command, args = {}) {
  const invoke = hostInvoke();
  if (!invoke) {
    console.warn(`Not running inside the desktop host: "${command}" was not sent`);
    return undefined;
  }
  return invoke(command, args);
}

// The text of a host command's failure: the host fails with its error code
// as a bare string, the page's wallet module with an error carrying it.
export const failureText = (err) => (typeof err === 'string' ? err : err?.message ?? String(err));

// A wallet PIN: exactly six digits.
export const isPin = (pin) => /^\d{6}$/.test(pin);

registerFeature({ facilities: { invokeSafe } });
