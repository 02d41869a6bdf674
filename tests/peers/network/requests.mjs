// Requests a page may send again when their answer was lost (a faucet
// request, a transfer). The id a request carries lets a repeat be answered
// as the first one was instead of being done twice.
import { readId } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { lookup } from './state_file.mjs';

// "" when the request carries no id: it is then done every time it comes.
export const readRequestId = (body) => readId(body, 'requestId', { fallback: '' });

// The first answer to this id, or undefined when the id is new. `what` says
// which request the id stood for; the same id on another request is refused,
// so an id can never fetch or replace the answer to someone else's request.
export function earlierAnswer(net, id, what) {
  if (!id) return undefined;
  const seen = lookup(net.requests, id);
  if (!seen) return undefined;
  if (seen.what !== what) refuse(409, 'REQUEST_ID_REUSED', 'the request id was used for another request');
  return seen.answer;
}

export function rememberAnswer(net, id, what, answer) {
  if (id) net.requests[id] = { what, answer };
  return answer;
}
