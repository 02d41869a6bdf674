// Test-only: answers that go wrong the ways a real network's can, on
// request. A test sets a rule through POST /test/misbehave and every request
// matching it is answered that way until POST /test/reset; held answers go
// out at POST /test/release. Offered only with --test-controls.
//
// Modes: "drop" closes the connection with nothing done; "lose" does the
// request and closes the connection unanswered; "hold" does it and answers
// only when released (or never); "truncate" does it and answers 200 with half
// of the JSON; "whitespace" does it and answers 200 with `bytes` blanks;
// "body" does nothing and answers 200 with the rule's `body` text.
import { readInteger, readText } from './fields.mjs';
import { refuse } from './refusal.mjs';

export const MODES = ['drop', 'lose', 'hold', 'truncate', 'whitespace', 'body'];
const DONE_FIRST = new Set(['lose', 'hold', 'truncate', 'whitespace']);
const CHUNK = Buffer.alloc(64 * 1024, ' ');

export function createMisbehaviour() {
  let rules = [];
  let held = [];

  function readRule(body) {
    const mode = readText(body, 'mode');
    if (!MODES.includes(mode)) refuse(400, 'INVALID_FIELD', `"mode" must be one of ${MODES.join(', ')}`, { field: 'mode' });
    return {
      method: readText(body, 'method', { fallback: 'POST' }).toUpperCase(),
      path: readText(body, 'path'),
      action: readText(body, 'action', { fallback: '' }),
      mode,
      body: mode === 'body' ? readText(body, 'body', { max: 1 << 20, trim: false }) : undefined,
      bytes: readInteger(body, 'bytes', { fallback: 200 * 1024 * 1024 }),
    };
  }

  function release() {
    const answers = held;
    held = [];
    for (const send of answers) send();
    return { released: answers.length };
  }

  const controls = {
    '/test/misbehave': (body) => {
      rules.push(readRule(body));
      return { rules: rules.length };
    },
    '/test/release': release,
    '/test/reset': () => {
      rules = [];
      return release();
    },
  };

  return {
    // The answer of a control route, or undefined for any other path.
    control(method, pathname, body) {
      if (!Object.hasOwn(controls, pathname)) return undefined;
      if (method !== 'POST') refuse(405, 'METHOD_NOT_ALLOWED', `${pathname} answers POST`);
      return controls[pathname](body);
    },

    // The rule a request falls under, if any.
    match(method, pathname, action) {
      return rules.find((r) => r.method === method && r.path === pathname && (r.action === '' || r.action === action));
    },

    doesRequest: (rule) => DONE_FIRST.has(rule.mode),

    // Answers (or fails to answer) by the rule; `text` is the JSON answer the request earned.
    answer(rule, res, text, headers) {
      const ok = { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store', ...headers };
      switch (rule.mode) {
        case 'drop':
        case 'lose':
          res.socket?.destroy();
          return;
        case 'hold':
          held.push(() => {
            if (!res.destroyed) res.writeHead(200, ok).end(text);
          });
          return;
        case 'truncate':
          res.writeHead(200, ok).end(text.slice(0, Math.floor(text.length / 2)));
          return;
        case 'body':
          res.writeHead(200, ok).end(rule.body);
          return;
        case 'whitespace': {
          res.writeHead(200, { ...ok, 'Content-Length': rule.bytes });
          let left = rule.bytes;
          const pump = () => {
            while (left > 0 && !res.destroyed) {
              const chunk = left >= CHUNK.length ? CHUNK : CHUNK.subarray(0, left);
              left -= chunk.length;
              if (!res.write(chunk)) return void res.once('drain', pump);
            }
            if (!res.destroyed) res.end();
          };
          pump();
        }
      }
    },
  };
}
