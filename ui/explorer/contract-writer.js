// The writer contract's calls: the payload the explorer prepares for a wallet
// or relayer, and the call data it sends itself. Each call opens with the
// writer's fixed four bytes for its action; the arguments follow as 32-byte
// words. Every field is checked first: a wrong one is an { error } with the
// message for the person, and nothing is encoded.

export const MINT_PREFIX = '9cff1ade';
export const EXECUTE_PREFIX = 'a5f7c148';

export const WRITER_NOTE = 'Prepared by Veltrane explorer writer interface. Submit with an EVM wallet or backend relayer.';

const UINT256_MAX = (1n << 256n) - 1n;
const WORD_DIGITS = 64;

const fieldText = (value) => (typeof value === 'string' ? value.trim() : '');
const without0x = (text) => (/^0x/i.test(text) ? text.slice(2) : text);

// A 20-byte address, with or without "0x": { value } is its 40 hex digits.
export function checkAddress(text, what) {
  const hex = without0x(fieldText(text));
  if (!/^[0-9a-fA-F]{40}$/.test(hex)) return { error: `${what} must be a 20-byte hex address: 0x followed by 40 hex digits.` };
  return { value: hex.toLowerCase() };
}

// A non-negative amount within uint256, in plain decimal digits; a fraction
// is dropped (1.9 is 1) and an empty field is 0. No decimal scaling.
export function checkAmount(text, what) {
  const typed = fieldText(text);
  if (typed === '') return { value: 0n };
  const match = /^(\d*)(?:\.(\d*))?$/.exec(typed);
  if (!match || (match[1] === '' && !match[2])) return { error: `${what} must be a non-negative whole number in decimal digits.` };
  const value = BigInt(match[1] || '0');
  if (value > UINT256_MAX) return { error: `${what} is larger than the largest uint256.` };
  return { value };
}

// Call data as hex, with or without "0x", whole bytes only; { value } is the
// digits without "0x" (empty for none).
export function checkHexData(text, what) {
  const hex = without0x(fieldText(text));
  if (!/^[0-9a-fA-F]*$/.test(hex)) return { error: `${what} must be hex digits (0x optional).` };
  if (hex.length % 2 !== 0) return { error: `${what} must have an even number of hex digits (whole bytes).` };
  return { value: hex.toLowerCase() };
}

const addressWord = (hex) => hex.padStart(WORD_DIGITS, '0');
const uintWord = (value) => value.toString(16).padStart(WORD_DIGITS, '0');

// The bytes themselves, padded on the right to whole words and to one word at least.
function dataWords(hex) {
  const words = Math.max(1, Math.ceil(hex.length / WORD_DIGITS));
  return hex.padEnd(words * WORD_DIGITS, '0');
}

export const writerAction = (action) => (action === 'execute' ? 'execute' : 'mint');

// The checked values of the form for an action, or the first { error }.
function checkedFields(action, { token, recipient, amount, calldata }) {
  const checks = action === 'mint'
    ? { token: checkAddress(token, 'Token contract'), to: checkAddress(recipient, 'Recipient'), amount: checkAmount(amount, 'Token amount') }
    : { target: checkAddress(recipient, 'Target address'), value: checkAmount(amount, 'Native value'), data: checkHexData(calldata, 'Calldata') };
  const values = {};
  for (const [name, check] of Object.entries(checks)) {
    if (check.error) return { error: check.error };
    values[name] = check.value;
  }
  return { value: values };
}

// "0x…" call data for the writer from the form's fields
// ({ action, token, recipient, amount, calldata }), or { error }.
export function writerCallData(fields) {
  const action = writerAction(fields.action);
  const checked = checkedFields(action, fields);
  if (checked.error) return checked;
  const v = checked.value;
  if (action === 'mint') {
    return { value: `0x${MINT_PREFIX}${addressWord(v.token)}${addressWord(v.to)}${uintWord(v.amount)}` };
  }
  const head = `${EXECUTE_PREFIX}${addressWord(v.target)}${uintWord(v.value)}${uintWord(96n)}`;
  return { value: `0x${head}${uintWord(BigInt(v.data.length / 2))}${dataWords(v.data)}` };
}

// The payload shown and copied by "Prepare Write Payload": the parameters
// as typed, once they pass the same checks as a sent call.
export function writerPayload(chain, fields) {
  const action = writerAction(fields.action);
  const checked = checkedFields(action, fields);
  if (checked.error) return checked;
  const typed = (value) => fieldText(value);
  const params = action === 'mint'
    ? { token: typed(fields.token), to: typed(fields.recipient), amount: typed(fields.amount) }
    : { target: typed(fields.recipient), value: typed(fields.amount) || '0', data: typed(fields.calldata) || '0x' };
  return {
    value: {
      chainId: chain.chainId,
      rpcUrl: chain.rpcUrl,
      writerContract: chain.writerContract,
      action,
      params,
      note: WRITER_NOTE,
    },
  };
}

export const payloadText = (value) => JSON.stringify(value, null, 2);
