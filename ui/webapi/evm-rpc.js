// JSON-RPC 2.0 to the chain's EVM endpoint. Only http and https endpoints
// are called; no retry, no time limit beyond the browser's own. Failures are
// Errors whose message is the endpoint's own error text or one of the codes
// "RPC_UNAVAILABLE", "RPC_UNREACHABLE", "RPC_BAD_ANSWER", "RPC_ERROR",
// "REQUEST_{status}".

function endpoint(rpcUrl) {
  if (typeof rpcUrl !== 'string' || rpcUrl === '') return null;
  try {
    const url = new URL(rpcUrl);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export async function rpcCall(rpcUrl, method, params = []) {
  const address = endpoint(rpcUrl);
  if (!address) throw new Error('RPC_UNAVAILABLE');
  let response;
  try {
    response = await fetch(address, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ jsonrpc: '2.0', id: Date.now(), method, params }),
      credentials: 'omit',
    });
  } catch {
    throw new Error('RPC_UNREACHABLE');
  }
  let answer;
  try {
    answer = JSON.parse(await response.text());
  } catch {
    answer = undefined;
  }
  if (answer !== null && typeof answer === 'object' && answer.error !== undefined && answer.error !== null) {
    const message = typeof answer.error?.message === 'string' && answer.error.message !== '' ? answer.error.message : 'RPC_ERROR';
    throw new Error(message);
  }
  if (!response.ok) throw new Error(`REQUEST_${response.status}`);
  if (answer === null || typeof answer !== 'object' || !('result' in answer)) throw new Error('RPC_BAD_ANSWER');
  return answer.result;
}

// The endpoint's unlocked accounts: a list of texts, else RPC_BAD_ANSWER.
export async function rpcAccounts(rpcUrl) {
  const accounts = await rpcCall(rpcUrl, 'eth_accounts');
  if (!Array.isArray(accounts) || !accounts.every((a) => typeof a === 'string')) throw new Error('RPC_BAD_ANSWER');
  return accounts;
}
