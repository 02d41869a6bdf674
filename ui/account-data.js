// The account's page-side data as a whole: exported as one file, or cleared
// when the account is deactivated on this computer.
import { accountExportDocument, accountExportName, accountExportText } from './account-export.js';
import { registerFeature } from './features.js';
import { toast, uiConfirm } from './feedback.js';
import { isDesktopMode } from './host.js';
import { readSettings } from './settings-store.js';
import { state } from './state.js';
import { storage } from './store.js';
import { WALLET_KEY } from './wallet-vault.js';

function offerDownload(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

export function exportAccountData() {
  if (!state.address) {
    toast('No account loaded', 'error');
    return;
  }
  const exported = accountExportDocument({ state, settings: readSettings(), read: (key) => storage.get(key) });
  offerDownload(accountExportName(state.address), accountExportText(exported));
  toast('Account data exported', 'success');
}

// Outside the desktop host the wallet itself lives in the page store: it is
// kept, as the host keeps its wallet file, so the same PIN opens it again.
const WEB_WALLET_KEYS = [WALLET_KEY.secret, WALLET_KEY.type, WALLET_KEY.mnemonic, WALLET_KEY.address];

function clearPageStore() {
  const kept = isDesktopMode() ? [] : WEB_WALLET_KEYS.map((key) => [key, storage.get(key)]);
  localStorage.clear();
  for (const [key, value] of kept) if (value !== undefined) storage.set(key, value);
}

export function deactivateAccount() {
  uiConfirm('Deactivate account permanently?', () => {
    clearPageStore();
    toast('Account deactivated', 'info');
    window.location.reload();
  });
}

registerFeature({ actions: { exportAccountData, deactivateAccount } });
