// The account's page-side data as a whole: exported as one file, or cleared
// when the account is deactivated on this computer.
import { accountExportDocument, accountExportName, accountExportText } from './account-export.js';
import { registerFeature } from '../core/features.js';
import { uiConfirm } from '../view/dialogs.js';
import { toast } from '../view/toasts.js';
import { readSettings } from './settings-store.js';
import { state } from '../core/state.js';
import { reloadWhenKept, storage } from '../core/store.js';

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

// Every key of the page store goes; the host's wallet file is not the
// page's to touch, so on the desktop the same PIN opens it again.
function clearPageStore() {
  storage.clear();
}

export function deactivateAccount() {
  uiConfirm('Deactivate account permanently?', () => {
    clearPageStore();
    toast('Account deactivated', 'info');
    reloadWhenKept();
  });
}

registerFeature({ actions: { exportAccountData, deactivateAccount } });
