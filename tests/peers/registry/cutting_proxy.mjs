// A TCP relay in front of the registry's test database that can drop the
// connection at a chosen moment of the WebSocket protocol: when a client
// frame matches, both sides are closed, either before the frame reaches the
// database or just after it was passed on (the database acts on it, the
// client never hears back). An arming cuts one connection at its first
// match; the relay then passes everything, so the client's reconnection
// goes through.
import net from 'node:net';

// The payloads of the complete client frames at the start of `buffer`, and
// the bytes each one ends at. Client frames are always masked.
function clientFrames(buffer) {
  const frames = [];
  let at = 0;
  for (;;) {
    if (buffer.length < at + 2) break;
    let length = buffer[at + 1] & 0x7f;
    let head = 2;
    if (length === 126) {
      if (buffer.length < at + 4) break;
      length = buffer.readUInt16BE(at + 2);
      head = 4;
    } else if (length === 127) {
      if (buffer.length < at + 10) break;
      length = Number(buffer.readBigUInt64BE(at + 2));
      head = 10;
    }
    const masked = (buffer[at + 1] & 0x80) !== 0;
    const start = at + head + (masked ? 4 : 0);
    if (buffer.length < start + length) break;
    const payload = Buffer.from(buffer.subarray(start, start + length));
    if (masked) for (let i = 0; i < length; i++) payload[i] ^= buffer[at + head + (i % 4)];
    frames.push({ text: payload.toString('utf8'), end: start + length });
    at = start + length;
  }
  return frames;
}

// Passes everything until `cutNext(matches, when)` arms it: `matches(text)`
// picks the frame; `when` is 'before' or 'after' passing it on. The target's
// port may be set later (`proxy.target.port`), once the database is told
// the relay's address.
export async function startCuttingProxy({ target = {} } = {}) {
  let armed = false;
  let matches = () => false;
  let when = 'before';
  const cuts = [];
  const sockets = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(target.port, target.host ?? '127.0.0.1');
    sockets.add(client).add(upstream);
    const drop = () => {
      client.destroy();
      upstream.destroy();
    };
    client.on('error', drop).on('close', drop);
    upstream.on('error', drop).on('close', drop);
    upstream.pipe(client);
    let handshaken = false;
    let pending = Buffer.alloc(0);
    client.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      if (!handshaken) {
        const end = pending.indexOf('\r\n\r\n');
        if (end < 0) return;
        upstream.write(pending.subarray(0, end + 4));
        pending = pending.subarray(end + 4);
        handshaken = true;
      }
      let passed = 0;
      for (const frame of clientFrames(pending)) {
        if (armed && matches(frame.text)) {
          armed = false;
          cuts.push(frame.text);
          if (when === 'after') {
            upstream.unpipe(client);
            upstream.write(pending.subarray(passed, frame.end));
          }
          // Give the database the frame before the line goes dead.
          setTimeout(drop, when === 'after' ? 200 : 0);
          pending = Buffer.alloc(0);
          client.removeAllListeners('data');
          return;
        }
        upstream.write(pending.subarray(passed, frame.end));
        passed = frame.end;
      }
      pending = pending.subarray(passed);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address();
  return {
    port,
    target,
    cuts,
    cutNext(match, moment = 'before') {
      matches = match;
      when = moment;
      armed = true;
    },
    async stop() {
      for (const s of sockets) s.destroy();
      await new Promise((r) => server.close(r));
    },
  };
}
