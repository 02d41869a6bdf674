// The network's EVM chain descriptor ("veltrane-chain.json", served beside
// the pages), read once per page and kept. Fields are read by type: a field
// of the wrong type counts as missing.

const DESCRIPTOR = './veltrane-chain.json';

const text = (value) => (typeof value === 'string' ? value : '');
const record = (value) => (value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {});
const idOf = (value) => (typeof value === 'number' && Number.isFinite(value)) || (typeof value === 'string' && value !== '') ? value : null;

// A link that can be opened outside: http or https only.
function outsideLink(value) {
  try {
    const url = new URL(text(value));
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : '';
  } catch {
    return '';
  }
}

function tokenOf(raw) {
  const token = record(raw);
  const decimals = token.decimals;
  return {
    name: text(token.name),
    symbol: text(token.symbol),
    contractAddress: text(token.contractAddress),
    initialSupply: typeof token.initialSupply === 'number' ? String(token.initialSupply) : text(token.initialSupply),
    decimals: typeof decimals === 'number' && Number.isFinite(decimals) ? String(decimals) : text(decimals),
    type: text(token.type),
    source: outsideLink(token.source),
  };
}

// The parts of the descriptor the explorer reads.
export function chainOf(descriptor) {
  const root = record(descriptor);
  const chain = record(root.chain);
  return {
    name: text(chain.name),
    chainId: idOf(chain.chainId),
    rpcUrl: text(chain.rpcUrl),
    writerContract: text(record(chain.writerContract).address),
    evmCompatible: chain.evmCompatible === true,
    crossChainReady: chain.crossChainReady === true,
    tokens: Array.isArray(root.tokens) ? root.tokens.map(tokenOf) : [],
  };
}

let loading = null;

// The descriptor, fetched at the first call; a missing file, an answer that
// is not OK or not a JSON object fails with CHAIN_MANIFEST_UNAVAILABLE.
export function loadChain() {
  loading ??= (async () => {
    let descriptor;
    try {
      const response = await fetch(new URL(DESCRIPTOR, document.baseURI).href, { cache: 'no-store' });
      if (!response.ok) throw new Error(`REQUEST_${response.status}`);
      descriptor = await response.json();
    } catch (err) {
      throw new Error('CHAIN_MANIFEST_UNAVAILABLE', { cause: err });
    }
    if (descriptor === null || typeof descriptor !== 'object' || Array.isArray(descriptor)) throw new Error('CHAIN_MANIFEST_UNAVAILABLE');
    return chainOf(descriptor);
  })();
  return loading;
}
