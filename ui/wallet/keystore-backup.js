// The desktop's answer to "export": the host keeps no recovery phrase, so
// instead of a phrase it offers a copy of the keystore, still encrypted
// under the PIN, saved where the person chooses. The PIN is checked before
// anything else; without a save dialog (the headless bridge) the person
// types the file's path and the host checks it.
import { callHost, failureText, isPin } from '../core/host.js';
import { askChoice, openModal } from '../view/dialogs.js';
import { runtimeLog } from '../view/runtime-log.js';
import { toast } from '../view/toasts.js';
import { pinWaitText } from '../lock/lock.js';

export const NO_PHRASE_TEXT = 'Your recovery phrase was shown once, when this wallet was created. This app does not keep it, '
  + 'so it cannot show it again. You can save an encrypted keystore backup instead: a copy of this wallet that opens only with your PIN.';

// A typed backup path the host refused, said about the field.
export function backupPathProblem(code) {
  switch (code) {
    case 'BACKUP_PATH_NOT_ABSOLUTE':
      return 'Backup file: enter its full path, starting with / or ~/';
    case 'BACKUP_FOLDER_MISSING':
      return 'Backup file: its folder does not exist';
    case 'BACKUP_FILE_EXISTS':
      return 'Backup file: a file of this name exists already. Choose a new name';
    default:
      return 'Backup file: it could not be written there';
  }
}

function saved(path) {
  runtimeLog('Encrypted keystore backup saved');
  toast(`Keystore backup saved to ${path}`, 'success', 6000);
}

// The file typed into the page, until the host takes one or the person cancels.
async function askForPath(pin) {
  let path;
  const taken = await openModal({
    title: 'Save Encrypted Keystore Backup',
    message: 'There is no save dialog here. Type the full path of a new file for the backup.',
    placeholder: '/home/you/veltrane-keystore-backup.json',
    value: '~/veltrane-keystore-backup.json',
    confirmLabel: 'Save Backup',
    check: async (typed) => {
      try {
        path = await callHost('wallet_backup_keystore', { pin, path: typed.trim() });
        return null;
      } catch (err) {
        return backupPathProblem(failureText(err));
      }
    },
  });
  if (taken !== undefined && typeof path === 'string') saved(path);
}

export async function offerKeystoreBackup() {
  const wanted = await askChoice({ title: 'Export Recovery Phrase', message: NO_PHRASE_TEXT, confirmLabel: 'Save encrypted keystore backup' });
  if (!wanted) return;
  const pin = await openModal({ title: 'Save Encrypted Keystore Backup', placeholder: 'Enter 6-digit PIN', type: 'password' });
  if (pin === undefined || pin === '') return;
  if (!isPin(pin)) {
    toast('Wrong PIN', 'error');
    return;
  }
  let path;
  try {
    path = await callHost('wallet_backup_keystore', { pin });
  } catch (err) {
    const code = failureText(err);
    if (code === 'NO_NATIVE_DIALOG') return askForPath(pin);
    if (code === 'DIALOG_CANCELLED') return toast('Keystore backup cancelled', 'info');
    if (code === 'DECRYPT_FAIL' || pinWaitText(err)) return toast(pinWaitText(err) ?? 'Wrong PIN', 'error');
    console.error('The keystore backup failed', err);
    return toast('Keystore backup failed', 'error');
  }
  if (typeof path === 'string') saved(path);
  return undefined;
}
