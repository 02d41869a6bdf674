// Which page origins may call the service from a browser. A pattern is an
// origin, or an origin whose port is "*" (any port: the headless bridge
// listens on whichever port it was given).
export const DEFAULT_ORIGINS = Object.freeze(['app://localhost', 'http://127.0.0.1:*', 'http://localhost:*']);

const PATTERN = /^([a-z][a-z0-9+.-]*):\/\/([^/:]+)(?::(\d+|\*))?$/;

export function checkOriginPattern(pattern) {
  if (!PATTERN.test(pattern)) throw new Error(`"${pattern}" is not an origin such as http://127.0.0.1:8420 or http://localhost:*`);
}

export function originPolicy(patterns) {
  const exact = new Set(patterns.filter((p) => !p.endsWith(':*')));
  const anyPort = patterns.filter((p) => p.endsWith(':*')).map((p) => p.slice(0, -1));
  return {
    allows(origin) {
      if (exact.has(origin)) return true;
      return anyPort.some((prefix) => origin.startsWith(prefix) && /^\d{1,5}$/.test(origin.slice(prefix.length)));
    },
  };
}

// Headers of an answer to an allowed origin, preflight or not.
export function corsHeaders(origin, preflight) {
  const headers = { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' };
  if (preflight) {
    headers['Access-Control-Allow-Methods'] = 'GET, POST, OPTIONS';
    headers['Access-Control-Allow-Headers'] = 'Content-Type';
    headers['Access-Control-Max-Age'] = '600';
  }
  return headers;
}
