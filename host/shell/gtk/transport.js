// Transport of the desktop window, in the page's own world: commands and
// events pass through DOM events to a relay in an isolated world, which alone
// can reach the host's message handler.
const transport = (() => {
  const pending = new Map();
  const subscribers = new Map();
  let nextId = 1;

  // Messages from the relay are JSON text; anything else is not ours.
  const messageOf = (e) => {
    try {
      return typeof e.detail === 'string' ? JSON.parse(e.detail) : null;
    } catch (err) {
      return null;
    }
  };

  document.addEventListener('veltrane:reply', (e) => {
    const message = messageOf(e);
    if (!message) return;
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(message.error);
  });

  document.addEventListener('veltrane:event', (e) => {
    const message = messageOf(e);
    if (!message) return;
    for (const deliver of subscribers.get(message.name) || []) deliver(message.payload);
  });

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('veltrane:invoke', { detail: JSON.stringify({ id, cmd, args }) }));
    });
  }

  function subscribe(name, deliver) {
    if (!subscribers.has(name)) subscribers.set(name, []);
    subscribers.get(name).push(deliver);
  }

  // The program's own window, with its tray icon.
  return { invoke, subscribe, shell: 'window' };
})();
