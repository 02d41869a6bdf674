// Reading a request's JSON body and writing JSON answers.
import { refuse } from './refusal.mjs';

// Storage manifests carry the whole file index; a large folder's index runs
// to several megabytes.
export const MAX_BODY_BYTES = 16 * 1024 * 1024;

export async function readJsonBody(req) {
  const declared = Number(req.headers['content-length']);
  if (declared > MAX_BODY_BYTES) refuse(413, 'BODY_TOO_LARGE', `a body is at most ${MAX_BODY_BYTES} bytes`);
  const chunks = [];
  let size = 0;
  for await (const chunk of req) {
    size += chunk.length;
    if (size > MAX_BODY_BYTES) refuse(413, 'BODY_TOO_LARGE', `a body is at most ${MAX_BODY_BYTES} bytes`);
    chunks.push(chunk);
  }
  let body;
  try {
    body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
  } catch {
    refuse(400, 'INVALID_JSON', 'the body is not JSON');
  }
  if (body === null || typeof body !== 'object' || Array.isArray(body)) refuse(400, 'INVALID_JSON', 'the body is not a JSON object');
  return body;
}

// A query as a record of texts; a name given twice counts with its first value.
export function queryRecord(searchParams) {
  const record = Object.create(null);
  for (const [name, value] of searchParams) if (!Object.hasOwn(record, name)) record[name] = value;
  return record;
}

export function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(text);
}
