// The wallet tab's hub: the four holdings, the purchase and conversion
// preview, the trade desk and the WalletConnect-compatible payload.
import { whenContentLoaded } from '../core/content-loaded.js';
import { registerFeature } from '../core/features.js';
import { copyText } from '../view/clipboard.js';
import { toast } from '../view/toasts.js';
import { fixed6 } from '../core/format.js';
import { NETWORKS, state } from '../core/state.js';
import { readNumber } from '../core/store.js';
import { NodeWallet } from '../wallet.js';
import {
  ASSETS, VELTRANE_RATES, amountOf, fromVeltValue, previewText, toVeltValue, tradePreview, walletConnectPayload,
  walletQuote,
} from './wallet-assets.js';

const byId = (id) => document.getElementById(id);

// The holdings by symbol, in the portfolio's order: VELT is the balance, the
// others are kept per wallet.
export function getWalletAssetStore() {
  const address = state.address || '';
  const held = (symbol) => (address ? readNumber(`asset_${symbol.toLowerCase()}::${address}`, 0) : 0);
  return { VELT: Number(state.balance) || 0, VST: held('VST'), VCC: held('VCC'), VNC: held('VNC') };
}

// The wallet the payload and the status line name: the unlocked one, else
// the one the wallet module keeps.
const walletAddress = () => state.address || NodeWallet.getAddress() || '';

const fieldValue = (id, fallback) => {
  const value = byId(id)?.value;
  return value === undefined || value === '' ? fallback : value;
};

function setPanel(panel, text) {
  if (panel.textContent !== text) panel.textContent = text;
}

export function updateWalletQuotes() {
  const panel = byId('walletQuoteOutput');
  if (!panel) return;
  const quote = walletQuote({
    usd: amountOf(fieldValue('buyVeltUsdInput', '')),
    from: fieldValue('swapFromAsset', 'VELT'),
    to: fieldValue('swapToAsset', 'VST'),
    amount: amountOf(fieldValue('swapAssetAmount', '')),
  });
  setPanel(panel, previewText(quote));
}

export function updateTradeDeskPreview() {
  const panel = byId('tradeDeskOutput');
  if (!panel) return;
  const preview = tradePreview({ pair: fieldValue('tradePairSelect', 'VELT/USD'), amount: amountOf(fieldValue('tradeAmountInput', '')) });
  setPanel(panel, previewText(preview));
}

export function getWalletConnectPayload() {
  return walletConnectPayload({ address: walletAddress(), apiDefault: (NETWORKS[state.network] || NETWORKS.testnet).api });
}

export async function copyWalletConnectPayload() {
  if (await copyText(previewText(getWalletConnectPayload()))) toast('WalletConnect payload copied', 'success');
  else toast('Unable to copy WalletConnect payload', 'error');
}

// One line per asset: the symbol in bold, then its amount.
function renderPortfolio() {
  const list = byId('walletAssetPortfolio');
  if (list) {
    const holdings = getWalletAssetStore();
    const lines = ASSETS.map((symbol) => [symbol, `: ${fixed6(holdings[symbol])}`]);
    const shown = [...list.children].map((row) => row.textContent);
    if (shown.join('\n') !== lines.map(([s, a]) => s + a).join('\n')) {
      list.replaceChildren(...lines.map(([symbol, amount]) => {
        const row = document.createElement('div');
        row.className = 'asset-row';
        const name = document.createElement('strong');
        name.textContent = symbol;
        row.append(name, amount);
        return row;
      }));
    }
  }
  const status = byId('walletConnectStatus');
  if (status) {
    const text = `VELT gas policy active. WalletConnect payload uses ${walletAddress() || 'the current node address'}.`;
    if (status.textContent !== text) status.textContent = text;
  }
}

function installQuoteInputs() {
  for (const id of ['buyVeltUsdInput', 'swapFromAsset', 'swapToAsset', 'swapAssetAmount']) {
    byId(id)?.addEventListener('input', updateWalletQuotes);
    byId(id)?.addEventListener('change', updateWalletQuotes);
  }
  for (const id of ['tradePairSelect', 'tradeAmountInput']) {
    byId(id)?.addEventListener('input', updateTradeDeskPreview);
    byId(id)?.addEventListener('change', updateTradeDeskPreview);
  }
}

whenContentLoaded(installQuoteInputs);

registerFeature({
  actions: { copyWalletConnectPayload },
  facilities: {
    VELTRANE_RATES, getWalletAssetStore, toVeltValue, fromVeltValue, updateWalletQuotes, updateTradeDeskPreview, getWalletConnectPayload,
  },
  hooks: {
    'render:assets': renderPortfolio,
    'render:quotes': () => {
      updateWalletQuotes();
      updateTradeDeskPreview();
    },
  },
});
