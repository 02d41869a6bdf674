// The pages' one way to the desktop host: `callHost` for its commands and
// `onHostEvent` for its events. The page bridge is looked up at every use:
// its presence is what desktop mode means. The names and codes the two
// sides agree on are listed in ./host-contract.js.
import { registerFeature } from './features.js';

export function pageBridge() {
  return typeof window !== 'undefined' && window.__VELTRANE__ ? window.__VELTRANE__ : null;
}

// The bridge's invoke operation: first on its core facet, then on the bridge itself.
function bridgeInvoke() {
  const bridge = pageBridge();
  if (!bridge) return null;
  if (bridge.core && typeof bridge.core.invoke === 'function') return bridge.core.invoke.bind(bridge.core);
  if (typeof bridge.invoke === 'function') return bridge.invoke.bind(bridge);
  return null;
}

export function isDesktopMode() {
  return bridgeInvoke() !== null;
}

// In the program's own window (with its tray and notifications), not a browser tab on the bridge.
export const inDesktopWindow = () => isDesktopMode() && pageBridge()?.shell === 'window';

// A host command's failure: `code` is the host's error code (or its text),
// NOT_IN_HOST when the page runs without the host.
export class HostError extends Error {
  constructor(command, code) {
    super(code);
    this.name = 'HostError';
    this.command = command;
    this.code = code;
  }
}

// The command's answer; a HostError with the host's code when it fails.
export async function callHost(command, args = {}, options = undefined) {
  const invoke = bridgeInvoke();
  if (!invoke) throw new HostError(command, 'NOT_IN_HOST');
  try {
    return await invoke(command, args, options);
  } catch (err) {
    if (err instanceof HostError) throw err;
    throw new HostError(command, typeof err === 'string' ? err : err?.code ?? err?.message ?? String(err));
  }
}

// listener(payload) for each of the host's events of that name, for as long
// as the page lives. Resolves true once the host is heard from; false
// without the host, or when it cannot be heard (said on the console).
export function onHostEvent(name, listener) {
  const bridge = pageBridge();
  if (typeof bridge?.event?.listen !== 'function') return Promise.resolve(false);
  return Promise.resolve(bridge.event.listen(name, (event) => listener(event?.payload))).then(
    () => true,
    (err) => {
      console.warn(`Host event ${name} is not received`, err);
      return false;
    },
  );
}

// The code of a failed host command (or of a page module's own failure).
export const failureText = (err) => (typeof err === 'string' ? err : err?.code ?? err?.message ?? String(err));

// A wallet PIN: exactly six digits.
export const isPin = (pin) => /^\d{6}$/.test(pin);

registerFeature({ facilities: { callHost } });
