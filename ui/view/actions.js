// The action dispatcher: every button's action is the text of its onclick
// attribute; one capturing click listener runs the recognised ones, once.
// Its table below is the one list of action names the page knows: each runs
// as the published global of that name, which is what a feature module
// provides or, until one does, the not-yet notice.
import { reportUiError } from '../core/report.js';
import { toast } from './toasts.js';
import { registerFeature } from '../core/features.js';

// Plain actions, "name()", each run as the published global of that name.
export const PLAIN_ACTIONS = Object.freeze([
  'showRecovery', 'openRecovery', 'logout', 'createWallet', 'recoverWallet', 'confirmBackup', 'unlockWallet', 'unlock', 'toggleNav',
  'openStorageModal', 'openStakeModal', 'openStorageFolder', 'confirmStorage', 'syncStorageManifest',
  'toggleStorage', 'stopStorageTask', 'startEngagementNode', 'stopEngagementNode', 'startGenesisNode', 'stopGenesisNode',
  'startNetworkTestNode', 'stopNetworkTestNode', 'stakeGenesisNode', 'stakeNetworkTestNode', 'startVeltClick',
  'toggleVeltClick', 'stopVeltClick', 'claimRewards', 'stake', 'requestTestnetFaucet', 'sendVELT', 'updateNode',
  'exportWallet', 'restoreWallet', 'setPIN', 'copyRef', 'switchNetwork', 'openNodeExplorer', 'closeTaskWebview',
  'confirmTaskDone', 'finishOnboarding', 'walkthrough_steps',
  // Declared as ordinary handler attributes; the dispatcher covers them too.
  'pickStorageFolder', 'clearNodeLogs', 'openActiveTaskExternal', 'saveProfile', 'backupWallet', 'importWallet',
  'logoutSessions', 'saveApiBase', 'resetApiBase', 'exportAccountData', 'deactivateAccount',
  // The guide buttons (a forced start of the tour), the wallet hub and the node identity card.
  'restartWalkthrough', 'openStandaloneWalletApp', 'copyWalletConnectPayload', 'copyNodeAddress',
]);

const plainPattern = /^([A-Za-z_][A-Za-z0-9_]*)\(\)$/;
// Actions with an argument: the attribute text as a whole, and the arguments it passes.
const PATTERNED_ACTIONS = Object.freeze([
  { name: 'showTab', re: /^showTab\('([^']*)'\)$/, args: (m) => [m[1]] },
  { name: 'toggleSection', re: /^toggleSection\('([^']*)'\)$/, args: (m) => [m[1]] },
  { name: 'runTask', re: /^runTask\('([^']*)'\s*,\s*this\)$/, args: (m, el) => [m[1], el] },
  { name: 'activateReferral', re: /^activateReferral\(this\)$/, args: (m, el) => [el] },
  { name: 'toggleNotif', re: /^toggleNotif\(this\)$/, args: (m, el) => [el] },
]);

export const ACTION_NAMES = Object.freeze([...PLAIN_ACTIONS, ...PATTERNED_ACTIONS.map((p) => p.name)]);

// What every declared action that no feature provides does.
export function notAvailableYet() {
  toast('This feature is not available in this build yet', 'info');
}

// Which action an attribute text names, or null. Pure: used by tests.
export function matchAction(text) {
  const source = String(text ?? '').trim();
  const plain = plainPattern.exec(source);
  if (plain && PLAIN_ACTIONS.includes(plain[1])) return { name: plain[1], run: () => window[plain[1]]() };
  for (const p of PATTERNED_ACTIONS) {
    const m = p.re.exec(source);
    if (m) return { name: source, run: (el) => window[p.name](...p.args(m, el)) };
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

registerFeature({ facilities: { dispatchInlineAction } });
