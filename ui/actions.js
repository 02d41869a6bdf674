// The action dispatcher: every button's action is the text of its onclick
// attribute; one capturing click listener runs the recognised ones, once.
import { reportUiError } from './feedback.js';

// Plain actions, "name()", each run as the published global of that name.
export const PLAIN_ACTIONS = Object.freeze([
  'showRecovery', 'logout', 'createWallet', 'recoverWallet', 'confirmBackup', 'unlockWallet', 'unlock', 'toggleNav',
  'openStorageModal', 'openStakeModal', 'openStorageFolder', 'confirmStorage', 'syncStorageManifest',
  'toggleStorage', 'stopStorageTask', 'startEngagementNode', 'stopEngagementNode', 'startGenesisNode', 'stopGenesisNode',
  'startNetworkTestNode', 'stopNetworkTestNode', 'stakeGenesisNode', 'stakeNetworkTestNode', 'startVeltClick',
  'toggleVeltClick', 'stopVeltClick', 'claimRewards', 'stake', 'requestTestnetFaucet', 'sendVELT', 'updateNode',
  'exportWallet', 'restoreWallet', 'setPIN', 'copyRef', 'switchNetwork', 'openNodeExplorer', 'closeTaskWebview',
  'confirmTaskDone', 'finishOnboarding', 'walkthrough_steps',
  // Declared as ordinary handler attributes; the dispatcher covers them too.
  'pickStorageFolder', 'clearNodeLogs', 'openActiveTaskExternal', 'saveProfile', 'backupWallet', 'importWallet',
  'logoutSessions', 'saveApiBase', 'resetApiBase', 'exportAccountData', 'deactivateAccount',
]);

const plainPattern = /^([A-Za-z_][A-Za-z0-9_]*)\(\)$/;
const patterns = [
  { re: /^showTab\('([^']*)'\)$/, run: (m) => window.showTab(m[1]) },
  { re: /^toggleSection\('([^']*)'\)$/, run: (m) => window.toggleSection(m[1]) },
  { re: /^runTask\('([^']*)'\s*,\s*this\)$/, run: (m, el) => window.runTask(m[1], el) },
  { re: /^activateReferral\(this\)$/, run: (m, el) => window.activateReferral(el) },
  { re: /^toggleNotif\(this\)$/, run: (m, el) => window.toggleNotif(el) },
];

// Which action an attribute text names, or null. Pure: used by tests.
export function matchAction(text) {
  const source = String(text ?? '').trim();
  const plain = plainPattern.exec(source);
  if (plain && PLAIN_ACTIONS.includes(plain[1])) return { name: plain[1], run: () => window[plain[1]]() };
  for (const p of patterns) {
    const m = p.re.exec(source);
    if (m) return { name: source, run: (el) => p.run(m, el) };
  }
  return null;
}

// Runs the action an element declares; answers whether it recognised one.
export function dispatchInlineAction(element) {
  const text = element.getAttribute('onclick');
  const action = matchAction(text);
  if (!action) return false;
  try {
    const outcome = action.run(element);
    if (outcome && typeof outcome.catch === 'function') outcome.catch((err) => reportUiError(`Action ${text}`, err));
  } catch (err) {
    reportUiError(`Action ${text}`, err);
  }
  return true;
}

export function installActionDispatcher() {
  document.addEventListener(
    'click',
    (event) => {
      const element = event.target instanceof Element ? event.target.closest('[onclick]') : null;
      if (!element) return;
      if (!matchAction(element.getAttribute('onclick'))) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      dispatchInlineAction(element);
    },
    true,
  );
}

const ENTER_ACTIONS = {
  storageInput: 'confirmStorage',
  stakeInput: 'confirmStorage',
  stakeAmount: 'stake',
  genesisStakeInput: 'stakeGenesisNode',
  networkTestStakeInput: 'stakeNetworkTestNode',
  veltclickStake: 'startVeltClick',
};

export function bindEnterKeys() {
  for (const [id, action] of Object.entries(ENTER_ACTIONS)) {
    document.getElementById(id)?.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      Promise.resolve()
        .then(() => window[action]())
        .catch((err) => reportUiError(`Action ${action}()`, err));
    });
  }
}
