// The standalone wallet page's previews and the two descriptions of the node
// wallet it copies, at the rates the dashboard uses. Local previews only:
// nothing is bought, converted or traded. Unlike the dashboard's, this
// conversion takes an amount as typed, a negative one included.
import { ASSETS, CHAIN_ID, VELTRANE_RATES, gasRuleOf, rateOf, tradeRewardVelt } from './wallet-assets.js';

export const WALLET_NAME = 'Veltrane Wallet';

// "Buy & Convert": dollars into VELT, then one asset into another through its VELT value.
export function purchaseAndConversion({ usd = 0, from = 'VELT', to = 'VST', amount = 0 } = {}) {
  const veltValue = amount * rateOf(from);
  const targetRate = rateOf(to);
  return {
    buyVeltFromUsd: usd > 0 ? usd / VELTRANE_RATES.VELT_USD : 0,
    swap: { from, amount, veltValue, to, converted: targetRate === 0 ? 0 : veltValue / targetRate },
    gasRule: gasRuleOf(from, to),
  };
}

// "Trade Desk": the route and settlement of a trade and the reward it would earn.
export function tradeDeskPreview({ pair = 'VELT/USD', amount = 0 } = {}) {
  return {
    pair,
    amount,
    route: 'Veltrane trade desk preview',
    settlement: pair === 'VELT/USD' ? 'Fiat settlement request' : 'Cross-asset routing',
    rewardPreviewVelt: tradeRewardVelt(amount),
  };
}

// The wallet as a WalletConnect-compatible plugin describes itself.
export function walletManifest({ rpcUrl }) {
  return { name: WALLET_NAME, chainId: CHAIN_ID, rpcUrl, sameNodeAddress: true, supportedAssets: [...ASSETS] };
}

// What a connecting app is handed: this node's address on the chain.
export function connectPayload({ address, rpcUrl }) {
  return { wallet: WALLET_NAME, address, rpcUrl, chainId: CHAIN_ID, assets: [...ASSETS] };
}
