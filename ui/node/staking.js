// Staking VELT from the balance and claiming the node's accrued rewards.
// Both are local: the wallet's book records them, the network does not.
import { registerFeature } from '../core/features.js';
import { toast } from '../view/toasts.js';
import { runHook } from '../core/hooks.js';
import { MIN_STAKE, meetsMinimum } from './node-controls.js';
import { claimAll, stakeFromFree } from '../core/money.js';
import { render } from '../view/render.js';
import { runtimeLog } from '../view/runtime-log.js';
import { state } from '../core/state.js';
import { groupedVelt, showsAtSixDecimals } from '../core/format.js';

// Moves an amount from the balance into the stake, for `source` (the node
// kind staked for). No operation moves it back. Resolves false when the
// balance no longer holds it (another page spent it first).
export function moveToStake(amount, source = 'quick_stake') {
  return stakeFromFree(amount, source);
}

// Why an amount cannot be staked, or null when it can.
export function stakeRefusal(amount) {
  if (!Number.isFinite(amount) || !meetsMinimum(amount, MIN_STAKE)) return 'minimum';
  if (amount > Number(state.balance)) return 'balance';
  return null;
}

// What a refused stake field says beside it.
export function stakeRefusalText(refusal) {
  return refusal === 'minimum'
    ? `Stake: enter at least ${MIN_STAKE} VELT`
    : `Stake: more than your balance of ${groupedVelt(state.balance, 2)}`;
}

function stakeMessage(text, color) {
  const line = document.getElementById('stakeMsg');
  if (!line) return;
  line.textContent = text;
  line.style.color = color;
}

// The quick stake card.
export async function stake() {
  const text = String(document.getElementById('stakeAmount')?.value ?? '').trim();
  const amount = text === '' ? NaN : Number(text);
  const refusal = stakeRefusal(amount);
  if (refusal === 'minimum') return stakeMessage('❌ Minimum stake is 0.1 VELT', '#ef4444');
  if (refusal === 'balance') return stakeMessage('Insufficient balance', '#ef4444');
  if (!(await moveToStake(amount))) {
    render();
    return stakeMessage('Insufficient balance', '#ef4444');
  }
  runtimeLog(`Staked ${amount.toFixed(2)} VELT`);
  stakeMessage(`✅ Staked ${amount} VELT`, '#22c55e');
  document.getElementById('stakeAmount').value = '';
  render();
  return undefined;
}

function nothingToClaim() {
  runtimeLog('Claim requested but no rewards are ready yet');
  toast('No claimable rewards yet', 'error');
  runHook('render:feeds', state);
}

export async function claimRewards() {
  if (!showsAtSixDecimals(Number(state.claimable))) return nothingToClaim();
  // What is claimed is what the book holds when the claim's turn comes.
  const amount = await claimAll();
  if (!showsAtSixDecimals(amount)) {
    render();
    return nothingToClaim();
  }
  const message = `Claimed ${amount.toFixed(6)} VELT`;
  runtimeLog(message);
  toast(message, 'success');
  render();
}

registerFeature({ actions: { stake, claimRewards } });
