// The page bridge: one global object through which a page reaches the host.
// Every shell backend injects this same file, right after a `transport` object
// of its own with two functions and its kind:
//   transport.invoke(command, args, options) -> Promise (value, or rejection with a text)
//   transport.subscribe(eventName, deliver(payload)) -> optionally a Promise, settled once events flow
//   transport.shell: "window" (the program's window, with its tray) or "browser"
(function installPageBridge(transport) {
  'use strict';
  if (window.__VELTRANE__) return;

  // options.keepalive: the command may still be sent while the page closes.
  const invoke = (command, args, options) => transport.invoke(command, args === undefined ? {} : args, options || {});

  const listeners = new Map(); // event name -> Map(id -> handler)
  let nextListenerId = 1;

  function deliver(name, payload) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event: name, id, payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  // Resolves, with the way to stop listening, once the transport delivers
  // the event (a stream that connects first).
  const subscribed = new Map(); // event name -> what the transport's subscribe answered
  function listen(name, handler) {
    if (typeof handler !== 'function') return Promise.reject('event handler must be a function');
    if (!listeners.has(name)) {
      listeners.set(name, new Map());
      subscribed.set(name, transport.subscribe(name, (payload) => deliver(name, payload)));
    }
    const id = nextListenerId++;
    listeners.get(name).set(id, handler);
    const unlisten = () => listeners.get(name).delete(id);
    return Promise.resolve(subscribed.get(name)).then(() => unlisten);
  }

  function makeUpdate(meta) {
    const update = {
      version: meta.version,
      currentVersion: meta.currentVersion,
      date: meta.date,
      body: meta.body,
      rid: meta.rid,
      rawJson: meta.rawJson,
      download: (onEvent) => runUpdate('plugin:updater|download', meta.rid, onEvent),
      install: () => invoke('plugin:updater|install', { rid: meta.rid }),
      downloadAndInstall: (onEvent) => runUpdate('plugin:updater|download_and_install', meta.rid, onEvent),
    };
    return Object.freeze(update);
  }

  // Download progress arrives as "updater:progress" events for this update.
  async function runUpdate(command, rid, onEvent) {
    let unlisten = null;
    if (typeof onEvent === 'function') {
      unlisten = await listen('updater:progress', (e) => {
        if (e.payload && e.payload.rid === rid) onEvent(e.payload.event);
      });
    }
    try {
      return await invoke(command, { rid });
    } finally {
      if (unlisten) unlisten();
    }
  }

  const bridge = Object.freeze({
    shell: transport.shell === 'window' ? 'window' : 'browser',
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen }),
    app: Object.freeze({
      getVersion: () => invoke('plugin:app|version'),
      getName: () => invoke('plugin:app|name'),
      getIdentifier: () => invoke('plugin:app|identifier'),
    }),
    opener: Object.freeze({
      openUrl: (url, openWith) => invoke('plugin:opener|open_url', { url, with: openWith }),
      revealItemInDir: (path) => invoke('plugin:opener|reveal_item_in_dir', { paths: [path] }),
    }),
    process: Object.freeze({
      exit: (code) => invoke('plugin:process|exit', { code: code === undefined ? 0 : code }),
      relaunch: () => invoke('plugin:process|restart'),
    }),
    updater: Object.freeze({
      check: async () => {
        const meta = await invoke('plugin:updater|check');
        return meta ? makeUpdate(meta) : null;
      },
    }),
  });

  Object.defineProperty(window, '__VELTRANE__', { value: bridge, enumerable: false, writable: false, configurable: false });
})(transport);
