// Reading the network's answers: the body within a size bound, and members
// by their type and range. An answer the page cannot read is a failure of
// the request ("MALFORMED_ANSWER"), never a zero or an empty success.

// A failed request: `code` is "API_DISABLED", "API_UNREACHABLE",
// "API_TIMEOUT", "MALFORMED_ANSWER", the server's `error` text or
// "REQUEST_{status}".
export class ApiError extends Error {
  // `status`: the HTTP status of a refusal, when there was an answer.
  constructor(code, cause, status) {
    super(code, cause === undefined ? undefined : { cause });
    this.name = 'ApiError';
    this.code = code;
    if (status !== undefined) this.status = status;
  }
}

export const malformed = (why) => new ApiError('MALFORMED_ANSWER', why);

// No answer of the API comes near this; a larger one is cut off unread, so
// that an endless or huge body cannot hold the page's memory or thread.
export const MAX_ANSWER_BYTES = 1024 * 1024;

// More VELT than can ever exist: an amount beyond it is a malformed answer,
// not a balance (it would turn into Infinity in sums and in the ledger).
export const MAX_VELT = 1e12;

// The body's text, read as a stream and given up past `limit` bytes.
// Answers { text } or { tooLarge: true }; a connection that breaks midway
// rejects as fetch itself does.
export async function readBodyText(response, limit = MAX_ANSWER_BYTES) {
  if (!response.body) return { text: '' };
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      reader.cancel().catch(() => {});
      return { tooLarge: true };
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return { text: new TextDecoder().decode(bytes) };
}

// The answer's JSON body: undefined for an empty body (or JSON null).
// On a success status a body that is too large or not JSON throws
// "MALFORMED_ANSWER"; on any other status it counts as no body.
export function parseAnswer({ text, tooLarge }, ok) {
  if (tooLarge) {
    if (ok) throw malformed(`the answer is larger than ${MAX_ANSWER_BYTES} bytes`);
    return undefined;
  }
  if (text.trim() === '') {
    if (ok && text !== '') throw malformed('the answer is blank');
    return undefined;
  }
  try {
    const body = JSON.parse(text);
    return body === null ? undefined : body;
  } catch {
    if (ok) throw malformed('the answer is not JSON');
    return undefined;
  }
}

// A member of an answer read as a record: anything else reads as an empty one.
export const record = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? value : {});
// A member read as a finite number, else the fallback.
export const numberOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

// A member the page acts on (a nonce, a count): absent gives the fallback
// (when there is none, absent is malformed), any value but a finite number
// is a malformed answer.
export function numberField(holder, name, fallback) {
  const value = holder[name];
  if (value === undefined || value === null) {
    if (fallback === undefined) throw malformed(`${name} is missing`);
    return fallback;
  }
  if (typeof value !== 'number' || !Number.isFinite(value)) throw malformed(`${name} is not a number`);
  return value;
}

// An amount of VELT (a balance, a reward total): as numberField, and also
// from 0 to MAX_VELT.
export function amountField(holder, name, fallback) {
  const value = numberField(holder, name, fallback);
  if (value < 0 || value > MAX_VELT) throw malformed(`${name} is out of range`);
  return value;
}

// A count the network keeps (a nonce): a whole number from 0.
export function countField(holder, name, fallback) {
  const value = numberField(holder, name, fallback);
  if (!Number.isSafeInteger(value) || value < 0) throw malformed(`${name} is not a count`);
  return value;
}

// A reward total of the backend, where absent counts as 0 but a present
// value must be an amount.
export const rewardTotal = (holder, name) => amountField(record(holder), name, 0);
