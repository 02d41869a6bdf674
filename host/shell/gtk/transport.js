// Transport of the desktop window, in the page's own world: commands and
// events pass through DOM events to a relay in an isolated world, which alone
// can reach the host's message handler.
const transport = (() => {
  const pending = new Map();
  const subscribers = new Map();
  let nextId = 1;

  document.addEventListener('veltrane:reply', (e) => {
    let message;
    try {
      message = JSON.parse(e.detail);
    } catch (err) {
      return;
    }
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(message.error);
  });

  document.addEventListener('veltrane:event', (e) => {
    let message;
    try {
      message = JSON.parse(e.detail);
    } catch (err) {
      return;
    }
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

  return { invoke, subscribe };
})();
