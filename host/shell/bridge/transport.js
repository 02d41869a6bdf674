// Transport of the headless bridge: commands over HTTP POST, events over one
// server-sent event stream. `bridgeConfig` ({ token, base }) is written by the
// server; `base` is the owner's secret path, under which the events are served.
const transport = (() => {
  const token = bridgeConfig.token;
  const base = bridgeConfig.base;
  let stream = null;

  // Browsers carry a request past the page's end only when it is small.
  const KEEPALIVE_LIMIT = 60000;

  async function invoke(cmd, args, options) {
    let response;
    const body = JSON.stringify({ cmd, args });
    try {
      response = await fetch(base + '__bridge/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Veltrane-Token': token },
        body,
        keepalive: Boolean(options && options.keepalive) && body.length < KEEPALIVE_LIMIT,
      });
    } catch (err) {
      throw 'the host cannot be reached: ' + (err && err.message ? err.message : String(err));
    }
    let answer;
    try {
      answer = await response.json();
    } catch (err) {
      throw 'the host answered ' + response.status + ' without a result';
    }
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  // Resolves once the stream is open (or has failed to open): from then on
  // no event is missed.
  let opened = null;
  function subscribe(name, deliver) {
    if (!stream) {
      stream = new EventSource(base + '__bridge/events?token=' + encodeURIComponent(token));
      opened = new Promise((resolve) => {
        stream.addEventListener('open', resolve, { once: true });
        stream.addEventListener('error', resolve, { once: true });
      });
    }
    stream.addEventListener(name, (e) => {
      let payload = null;
      try {
        payload = JSON.parse(e.data);
      } catch (err) {
        console.error(err);
        return;
      }
      deliver(payload);
    });
    return opened;
  }

  // A browser's tab: no window of the program's own, no tray.
  return { invoke, subscribe, shell: 'browser' };
})();
