// A request the service turns down: an HTTP status and the code the page's
// request wrapper reads from the answer's `error` member.
export class Refusal extends Error {
  constructor(status, code, message = code, extra = {}) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }
}

export function refuse(status, code, message, extra) {
  throw new Refusal(status, code, message, extra);
}
