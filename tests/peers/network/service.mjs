// The HTTP side of the service: origin check, routing, JSON in and out, and
// one log line per request on standard error.
import http from 'node:http';

import { corsHeaders, originPolicy } from './cors.mjs';
import { queryRecord, readJsonBody, sendJson } from './http_io.mjs';
import { createMisbehaviour } from './misbehaviour.mjs';
import { Refusal } from './refusal.mjs';
import { routes } from './routes.mjs';

function logLine(entry) {
  process.stderr.write(JSON.stringify({ time: new Date().toISOString(), ...entry }) + '\n');
}

// The path and query of a request; only the origin-form ("/path?query") is served.
function requestTarget(target) {
  try {
    if (target.startsWith('/')) return new URL(`http://service.invalid${target}`);
  } catch {
    // refused below
  }
  throw new Refusal(400, 'INVALID_REQUEST_TARGET', 'the request target is not a path');
}

// options: { origins, difficulty, releaseFile, peersFile, peerBase, testControls }.
export function createService(store, options) {
  const policy = originPolicy(options.origins);
  const misbehaviour = options.testControls ? createMisbehaviour() : undefined;

  async function answer(req, url, cors) {
    if (misbehaviour && url.pathname.startsWith('/test/')) {
      const body = req.method === 'POST' ? await readJsonBody(req) : {};
      const result = misbehaviour.control(req.method, url.pathname, body);
      if (result) return { status: 200, body: result };
    }
    const route = Object.hasOwn(routes, url.pathname) ? routes[url.pathname] : undefined;
    if (!route) throw new Refusal(404, 'NOT_FOUND', `no endpoint ${url.pathname}`);
    if (req.method === 'OPTIONS') return { status: 204, headers: { ...cors, Allow: 'GET, POST, OPTIONS' } };
    const handler = Object.hasOwn(route, req.method) ? route[req.method] : undefined;
    if (!handler) throw new Refusal(405, 'METHOD_NOT_ALLOWED', `${url.pathname} answers ${Object.keys(route).join(', ')}`);
    const body = req.method === 'POST' ? await readJsonBody(req) : {};
    const query = queryRecord(url.searchParams);
    const rule = misbehaviour?.match(req.method, url.pathname, (req.method === 'POST' ? body : query).action);
    if (rule && !misbehaviour.doesRequest(rule)) return { status: 200, body: {}, rule };
    const result = handler({ query, body, store, now: Date.now(), options });
    return { status: 200, body: result ?? {}, rule };
  }

  return http.createServer(async (req, res) => {
    const started = process.hrtime.bigint();
    const origin = req.headers.origin;
    const entry = { method: req.method, path: req.url.split('?')[0], origin };
    let status;
    try {
      const url = requestTarget(req.url);
      entry.path = url.pathname;
      // A page of another origin gets no answer it could read, and nothing
      // it asks for is done. Requests without an Origin (tools, the host's
      // updater) are not from a page.
      if (origin !== undefined && !policy.allows(origin)) throw new Refusal(403, 'ORIGIN_NOT_ALLOWED', `origin ${origin} is not allowed`);
      const cors = origin !== undefined ? corsHeaders(origin, req.method === 'OPTIONS') : {};
      const result = await answer(req, url, cors);
      status = result.status;
      if (result.rule) {
        entry.misbehaved = result.rule.mode;
        misbehaviour.answer(result.rule, res, JSON.stringify(result.body), cors);
      } else if (status === 204) {
        res.writeHead(204, result.headers);
        res.end();
      } else {
        sendJson(res, status, result.body, cors);
      }
    } catch (e) {
      const refusal = e instanceof Refusal ? e : new Refusal(500, 'INTERNAL_ERROR', 'the service failed to answer');
      status = refusal.status;
      entry.error = refusal.code;
      if (!(e instanceof Refusal)) entry.detail = String(e?.stack ?? e);
      const allowed = origin !== undefined && policy.allows(origin);
      if (!res.headersSent && !res.destroyed)
        sendJson(res, status, { error: refusal.code, message: refusal.message, ...refusal.extra }, allowed ? corsHeaders(origin, false) : {});
    } finally {
      logLine({ ...entry, status, ms: Number(process.hrtime.bigint() - started) / 1e6 });
    }
  });
}
