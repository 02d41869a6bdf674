// Just enough of the contract ABI for the tests: arguments of the types the
// test contracts take, and the words their getters answer.

const WORD = 64;
const strip0x = (hex) => hex.replace(/^0x/i, '');
const uintWord = (value) => BigInt(value).toString(16).padStart(WORD, '0');
const padRight = (hex) => hex.padEnd(Math.max(WORD, Math.ceil(hex.length / WORD) * WORD), '0');

function dynamicPart(type, value) {
  const hex = type === 'string' ? Buffer.from(value, 'utf8').toString('hex') : strip0x(value);
  return uintWord(hex.length / 2) + (hex.length ? padRight(hex) : '');
}

// Arguments (types: address, uint256, string, bytes) as hex without "0x".
export function encodeArgs(types, values) {
  const dynamic = (type) => type === 'string' || type === 'bytes';
  let tail = '';
  const heads = types.map((type, i) => {
    if (dynamic(type)) {
      const offset = types.length * 32 + tail.length / 2;
      tail += dynamicPart(type, values[i]);
      return uintWord(offset);
    }
    if (type === 'address') return strip0x(values[i]).toLowerCase().padStart(WORD, '0');
    if (type === 'uint256') return uintWord(values[i]);
    throw new Error(`no encoding for ${type}`);
  });
  return heads.join('') + tail;
}

const words = (hex) => strip0x(hex);

export const decodeUint = (hex) => BigInt(`0x${words(hex).slice(0, WORD) || '0'}`);
export const decodeAddress = (hex) => `0x${words(hex).slice(WORD - 40, WORD)}`;

// A single bytes (or string) return value, as hex with "0x".
export function decodeBytes(hex) {
  const body = words(hex);
  const offset = Number(BigInt(`0x${body.slice(0, WORD)}`)) * 2;
  const length = Number(BigInt(`0x${body.slice(offset, offset + WORD)}`)) * 2;
  return `0x${body.slice(offset + WORD, offset + WORD + length)}`;
}

export const decodeString = (hex) => Buffer.from(strip0x(decodeBytes(hex)), 'hex').toString('utf8');
