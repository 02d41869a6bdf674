// The standalone wallet page: the node wallet's address and holdings, the
// purchase, conversion and trade previews, the two descriptions of the wallet
// it copies, and the way back to the node app. It only reads the page store.
import { whenContentLoaded } from '../core/content-loaded.js';
import { deployment } from '../deployment.js';
import { copyText } from '../view/clipboard.js';
import { fixed6 } from '../core/format.js';
import { readNumber } from '../core/store.js';
import { NodeWallet } from '../wallet.js';
import { ASSETS, amountOf, previewText } from './wallet-assets.js';
import { connectPayload, purchaseAndConversion, tradeDeskPreview, walletManifest } from './wallet-page-previews.js';

const byId = (id) => document.getElementById(id);

// The node wallet's address, as the dashboard stored it.
const walletAddress = () => NodeWallet.getAddress() || '';

// The chain's JSON-RPC endpoint: the deployment's, as in the chain descriptor.
const evmEndpoint = () => (typeof deployment.evm?.rpcUrl === 'string' ? deployment.evm.rpcUrl : '');

// VELT is the balance; the other three are kept per wallet.
function holdings() {
  const address = walletAddress();
  const held = (symbol) => (address ? readNumber(`asset_${symbol.toLowerCase()}::${address}`, 0) : 0);
  return { VELT: readNumber('balance', 0), VST: held('VST'), VCC: held('VCC'), VNC: held('VNC') };
}

function renderAddress() {
  byId('walletStandaloneAddress').textContent = walletAddress() || 'Not connected';
}

// One line per asset: the symbol in bold, a colon and the amount.
function renderPortfolio() {
  const held = holdings();
  byId('walletStandalonePortfolio').replaceChildren(...ASSETS.map((symbol) => {
    const row = document.createElement('div');
    row.className = 'asset-row';
    const name = document.createElement('strong');
    name.textContent = symbol;
    row.append(name, `: ${fixed6(held[symbol])}`);
    return row;
  }));
}

const field = (id, fallback) => {
  const value = byId(id)?.value;
  return value === undefined || value === '' ? fallback : value;
};

function updateQuote() {
  const quote = purchaseAndConversion({
    usd: amountOf(field('walletStandaloneBuyAmount', '')),
    from: field('walletStandaloneSwapFrom', 'VELT'),
    to: field('walletStandaloneSwapTo', 'VST'),
    amount: amountOf(field('walletStandaloneSwapAmount', '')),
  });
  byId('walletStandaloneQuote').textContent = previewText(quote);
}

function updateTradePreview() {
  const preview = tradeDeskPreview({
    pair: field('walletStandaloneTradePair', 'VELT/USD'),
    amount: amountOf(field('walletStandaloneTradeAmount', '')),
  });
  byId('walletStandaloneTradeOutput').textContent = previewText(preview);
}

// Copies go without a message; where the page can reach no clipboard nothing happens.
async function copyManifest() {
  await copyText(previewText(walletManifest({ rpcUrl: evmEndpoint() })));
}

async function copyPayload() {
  await copyText(previewText(connectPayload({ address: walletAddress() || 'Not connected', rpcUrl: evmEndpoint() })));
}

function backToNodeApp() {
  window.location.assign(new URL('index.html', window.location.href).href);
}

function follow(ids, update) {
  for (const id of ids) {
    byId(id).addEventListener('input', update);
    byId(id).addEventListener('change', update);
  }
}

whenContentLoaded(() => {
  byId('walletBackBtn').addEventListener('click', backToNodeApp);
  byId('copyWalletConnectManifestBtn').addEventListener('click', copyManifest);
  byId('copyWalletConnectPayloadBtn').addEventListener('click', copyPayload);
  follow(['walletStandaloneBuyAmount', 'walletStandaloneSwapFrom', 'walletStandaloneSwapTo', 'walletStandaloneSwapAmount'], updateQuote);
  follow(['walletStandaloneTradePair', 'walletStandaloneTradeAmount'], updateTradePreview);
  renderAddress();
  renderPortfolio();
  updateQuote();
  updateTradePreview();
});
