// What the pages and the desktop host agree on, declared once: the host's
// commands the pages call, the host's events they listen to, and the
// host's error codes they tell apart. The host's tests check every command
// against its command table (and that the pages may call it), every event
// and code against what the host sends; the page units check that the
// pages name no other.
export const HOST_COMMANDS = Object.freeze([
  // the wallet (and the two the window's shell answers beside it)
  'wallet_create', 'wallet_recover', 'wallet_check_phrase', 'wallet_backup_keystore', 'wallet_public_key',
  'wallet_exists', 'wallet_save', 'wallet_load', 'sign_transaction', 'tray_status', 'notify',
  // the storage folder
  'storage_allocate', 'storage_status', 'storage_index_files', 'storage_check_folder', 'pick_storage_folder',
  'open_storage_folder',
  // the node's runtime
  'node_start', 'node_stop', 'node_pause', 'node_resume', 'get_node_public_key', 'engine_claim', 'engine_release',
  // the page store
  'store_write', 'store_snapshot', 'store_read', 'store_clear', 'store_import',
  // the service components, through the page bridge
  'plugin:app|version', 'plugin:app|name', 'plugin:app|identifier',
  'plugin:opener|open_url', 'plugin:opener|reveal_item_in_dir',
  'plugin:process|exit', 'plugin:process|restart',
  'plugin:updater|check', 'plugin:updater|download', 'plugin:updater|install', 'plugin:updater|download_and_install',
]);

// Named by the dialog component's page script, kept for the host's own code:
// a page's call is refused (the dashboard has dialogs of its own).
export const REFUSED_TO_PAGES = Object.freeze(['plugin:dialog|message', 'plugin:dialog|confirm']);

export const HOST_EVENTS = Object.freeze(['node:tick', 'node:proof', 'store:changed', 'tray:toggle-node', 'updater:progress']);

// Those ending in _ are followed by a number: the seconds to wait, the
// gigabytes the folder has.
export const HOST_ERRORS = Object.freeze([
  // the page store
  'STORE_UNAVAILABLE', 'STORE_DAMAGED', 'STORE_DISK_FULL', 'STORE_STALE',
  // the wallet and its keystore
  'NO_WALLET', 'DECRYPT_FAIL', 'PIN_WAIT_', 'PIN_ATTEMPT_NOT_RECORDED',
  'BACKUP_PATH_NOT_ABSOLUTE', 'BACKUP_FOLDER_MISSING', 'BACKUP_FILE_EXISTS',
  // the storage folder
  'STORAGE_PATH_REQUIRED', 'NOT_A_FOLDER', 'FOLDER_NOT_WRITABLE', 'FOLDER_NOT_ABSOLUTE', 'FOLDER_NAME_NOT_UTF8',
  'NOT_ENOUGH_SPACE_',
  // the native dialogs
  'NO_NATIVE_DIALOG', 'DIALOG_CANCELLED',
]);
