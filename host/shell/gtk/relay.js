// The relay, in the window's isolated world: the only script that can reach
// the host's message handler. It carries commands out and answers and events
// back in, as JSON text on DOM events.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.veltrane;
  const send = (type, message) => document.dispatchEvent(new CustomEvent(type, { detail: JSON.stringify(message) }));

  document.addEventListener('veltrane:invoke', (e) => {
    if (typeof e.detail !== 'string') return;
    let id = 0;
    try {
      id = JSON.parse(e.detail).id;
    } catch (err) {
      return;
    }
    handler.postMessage(e.detail).then(
      (answer) => {
        const outcome = JSON.parse(answer);
        outcome.id = id;
        send('veltrane:reply', outcome);
      },
      (err) => send('veltrane:reply', { id, ok: false, error: String(err && err.message ? err.message : err) }),
    );
  });

  window.__veltraneRelay = Object.freeze({
    deliver(name, payloadText) {
      send('veltrane:event', { name, payload: JSON.parse(payloadText) });
    },
  });
})();
