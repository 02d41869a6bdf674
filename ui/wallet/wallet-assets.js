// The network's four assets at their fixed rates: conversions, the purchase
// and trade previews and the WalletConnect-compatible description of the
// node wallet. Local previews only: nothing here is bought, swapped or sent.

export const ASSETS = Object.freeze(['VELT', 'VST', 'VCC', 'VNC']);

export const VELTRANE_RATES = Object.freeze({
  VELT_USD: 0.5,
  VST_VELT: 20,
  VCC_VELT: 0.7,
  VNC_VELT: 100,
});

// What one unit of each asset is worth in VELT.
const IN_VELT = Object.freeze({ VELT: 1, VST: VELTRANE_RATES.VST_VELT, VCC: VELTRANE_RATES.VCC_VELT, VNC: VELTRANE_RATES.VNC_VELT });

const positive = (amount) => typeof amount === 'number' && Number.isFinite(amount) && amount > 0;
// What one unit of the asset is worth in VELT; 0 for an asset not known here.
export const rateOf = (symbol) => (Object.hasOwn(IN_VELT, symbol) ? IN_VELT[symbol] : 0);

export function toVeltValue(symbol, amount) {
  if (!positive(amount)) return 0;
  return amount * rateOf(symbol);
}

export function fromVeltValue(symbol, veltAmount) {
  if (!positive(veltAmount)) return 0;
  const rate = rateOf(symbol);
  return rate === 0 ? 0 : veltAmount / rate;
}

// A field's text as a number: empty is 0, and so is text that is no number.
export function amountOf(text) {
  const value = Number(String(text ?? '').trim() || 0);
  return Number.isFinite(value) ? value : 0;
}

// VELT pays the gas of every move but one from VELT to VELT.
export const gasRuleOf = (from, to) => (from === 'VELT' && to === 'VELT' ? 'No VELT gas on VELT to VELT' : 'VELT used as gas');

// The "Buy & Convert" preview.
export function walletQuote({ usd = 0, from = 'VELT', to = 'VST', amount = 0 } = {}) {
  const veltValue = toVeltValue(from, amount);
  return {
    buyVeltFromUsd: usd > 0 ? usd / VELTRANE_RATES.VELT_USD : 0,
    rates: { ...VELTRANE_RATES },
    conversion: { fromAsset: from, amount, veltValue, toAsset: to, converted: fromVeltValue(to, veltValue) },
    gasRule: gasRuleOf(from, to),
  };
}

// The VELT a trade of this amount earns: from 25 and from 100.
export function tradeRewardVelt(amount) {
  if (amount >= 100) return 0.25;
  if (amount >= 25) return 0.05;
  return 0;
}

// The "Trade Desk" preview: the route, the payout and the trade reward.
export function tradePreview({ pair = 'VELT/USD', amount = 0 } = {}) {
  const rewardPreviewVelt = tradeRewardVelt(amount);
  return {
    pair,
    amount,
    routing: pair.includes('OTHER_CHAIN') ? 'Cross-chain bridge route preview' : 'Veltrane trade desk preview',
    payout: pair === 'VELT/USD' ? 'Fiat settlement request' : 'Asset exchange route',
    rewardPreviewVelt,
  };
}

export const CHAIN_ID = 33601;

// The node wallet as a WalletConnect-compatible wallet: its address and the
// network's RPC address under the default API origin.
export function walletConnectPayload({ address, apiDefault }) {
  let origin;
  try {
    origin = new URL(apiDefault).origin;
  } catch {
    origin = String(apiDefault ?? '').replace(/\/+$/, '');
  }
  return {
    wallet: 'Veltrane Wallet',
    mode: 'walletconnect-compatible',
    address: address || 'Not connected',
    rpcUrl: `${origin}/api/evm`,
    chainId: CHAIN_ID,
    supportedAssets: [...ASSETS],
    gasPolicy: 'VELT pays gas except VELT to VELT transfers',
  };
}

// The JSON text the previews and the payload are shown and copied as.
export const previewText = (value) => JSON.stringify(value, null, 2);
