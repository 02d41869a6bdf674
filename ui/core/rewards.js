// The reward formulas: the node's rate (what the engine accrues), a task's
// and a referral's reward; and what the node earns now, said in words.
const BASE_EMISSION = 0.01; // VELT per hour of running
// Uptime raises the rate until it reaches 1.2 times the base, at 120 hours.
const FULL_RATE_HOURS = 120;

const finite = (value, fallback = 0) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const round6 = (value) => Math.round(value * 1e6) / 1e6;

// The three factors of the node's rate beside the base.
function nodeRewardFactors(snapshot) {
  const uptime = Math.max(0, finite(snapshot.uptime));
  let kinds = 1;
  if (snapshot.genesisActive === true) kinds += 0.1;
  if (snapshot.networkTestActive === true) kinds += 0.05;
  return {
    uptime,
    uptimeFactor: Math.min(1.2, uptime / 100),
    storageFactor: Math.max(0.5, Math.log10(finite(snapshot.storage) + 1)),
    kinds,
  };
}

// VELT per hour of running, or null without storage or stake. Uptime weighs
// up to 120 hours, storage by its order of magnitude (never below half).
export function calculateNodeReward(snapshot) {
  if (snapshot === null || typeof snapshot !== 'object') return null;
  if (finite(snapshot.storage) <= 0 || finite(snapshot.staked) <= 0) return null;
  const { uptimeFactor, storageFactor, kinds } = nodeRewardFactors(snapshot);
  return { amount: round6(BASE_EMISSION * uptimeFactor * storageFactor * kinds) };
}

// What the node earns now and why, from the node's figures ({ nodeRunning,
// storage, staked, uptime, genesisActive, networkTestActive }): the rate the
// engine accrues at and its factors, or why it earns nothing.
export function nodeEarningText(node) {
  if (node?.nodeRunning !== true) return 'Not earning: the node is stopped';
  if (!(finite(node.storage) > 0)) return 'Not earning: no storage allocated';
  if (!(finite(node.staked) > 0)) return 'Not earning: nothing staked';
  const rate = calculateNodeReward(node).amount;
  const { uptime, storageFactor, kinds } = nodeRewardFactors(node);
  const ramp = uptime < FULL_RATE_HOURS
    ? `uptime ${uptime.toFixed(2)} h, the rate grows until ${FULL_RATE_HOURS} h`
    : `uptime past ${FULL_RATE_HOURS} h, the full rate`;
  const parts = [ramp, `storage ×${storageFactor.toFixed(2)}`];
  if (kinds > 1) parts.push(`node kinds +${Math.round((kinds - 1) * 100)}%`);
  return `Earning ${rate.toFixed(6)} VELT/h (${parts.join('; ')})`;
}

// A task's reward is a number, or a text that reads as one; anything else,
// and zero, is no reward.
function rewardOf(value) {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}

export function calculateTaskReward(task) {
  if (task === null || typeof task !== 'object') return null;
  const amount = rewardOf(task.reward);
  if (!Number.isFinite(amount) || amount === 0) return null;
  return { amount, source: 'task', meta: { taskId: task.id ?? null, onboarding: task.onboarding === true } };
}

export function calculateReferralReward(type = 'referee') {
  return { amount: type === 'referrer' ? 0.2 : 0.1, source: 'referral', meta: { type } };
}
