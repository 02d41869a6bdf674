// Starts the registry's test database (firebase-server) as its own process
// and reads and writes it from outside the pages: through its REST API, and
// as a second, independent client (the Firebase node client that
// firebase-server itself runs on) that sees every change as it happens.
import { once } from 'node:events';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { startAnnounced } from '../../announced_process.mjs';

export const serverScript = fileURLToPath(new URL('./server.mjs', import.meta.url));
const NAMESPACE = 'veltrane-test';

// `announce`: the host:port clients are told to reconnect to (a relay's).
// `memoryLimitMb`: past it the database stops (status 3) rather than grow
// without end; its heap is held below it too.
export async function startDatabase({ port = 0, announce, memoryLimitMb = 1024 } = {}) {
  const heapMb = Math.max(32, Math.floor(memoryLimitMb * 0.75));
  const args = [`--max-old-space-size=${heapMb}`, serverScript, '--port', String(port),
    '--memory-limit-mb', String(memoryLimitMb), ...(announce ? ['--announce', announce] : [])];
  const { child, ready, stderr } = await startAnnounced('the registry database', process.execPath, args);
  const { url } = ready;
  const rest = async (method, path, body) => {
    const res = await fetch(`${url}/${path}.json`, {
      method,
      ...(body === undefined ? {} : { body: JSON.stringify(body), headers: { 'Content-Type': 'application/json' } }),
    });
    if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status}`);
    return res.json();
  };
  return {
    child,
    stderr,
    url,
    port: Number(new URL(url).port),
    // The pages' databaseURL.
    databaseURL: `${url}?ns=${NAMESPACE}`,
    get: (path) => rest('GET', path),
    put: (path, value) => rest('PUT', path, value),
    patch: (path, fields) => rest('PATCH', path, fields),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      await once(child, 'exit');
    },
  };
}

// Every value the path takes, in order, as an independent client sees it.
export function observe(database, path) {
  const require = createRequire(import.meta.url);
  const firebase = require('firebase-server/node_modules/firebase');
  const app = firebase.initializeApp({ databaseURL: database.databaseURL }, `observer-${path}-${Date.now()}`);
  const values = [];
  const ref = app.database().ref(path);
  ref.on('value', (snapshot) => values.push(snapshot.val()));
  return {
    values,
    async close() {
      ref.off();
      await app.delete();
    },
  };
}
