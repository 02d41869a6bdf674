// The reward tasks: social follows that also open the first-run gate, and
// short lessons. Each is done once per wallet. The network's own accounts,
// invitations and website come from the deployment's task links; the
// lessons' articles are fixed.
const WIKIPEDIA = 'https://en.wikipedia.org';

export const TASKS = Object.freeze([
  { id: 'follow_x', title: 'Follow Veltrane on X', gateLabel: 'Follow and engage on X', reward: 0.1, onboarding: true },
  { id: 'follow_ig', title: 'Follow on Instagram', gateLabel: 'Follow on Instagram', reward: 0.1, onboarding: true },
  { id: 'follow_tt', title: 'Follow on TikTok', gateLabel: 'Follow on TikTok', reward: 0.1, onboarding: true },
  { id: 'follow_yt', title: 'Subscribe on YouTube', gateLabel: 'Subscribe on YouTube', reward: 0.2, onboarding: true },
  { id: 'join_dc', title: 'Join Discord', gateLabel: 'Join Discord', reward: 0.1, onboarding: true },
  { id: 'join_tg', title: 'Join Telegram', gateLabel: 'Join Telegram', reward: 0.1, onboarding: true },
  { id: 'learn_blockchain', title: 'Learn Basic Blockchain', article: '/wiki/Blockchain', reward: 0.15, onboarding: false },
  { id: 'learn_node', title: 'Learn Veltrane Node Basics', reward: 0.15, onboarding: false },
  { id: 'learn_storage', title: 'Learn Distributed Storage Basics', article: '/wiki/Distributed_storage', reward: 0.15, onboarding: false },
  { id: 'learn_security', title: 'Learn Wallet Security Basics', article: '/wiki/Public-key_cryptography', reward: 0.15, onboarding: false },
].map((task) => Object.freeze({ ...task, once: true })));

export const ONBOARDING_TASKS = Object.freeze(TASKS.filter((t) => t.onboarding));

export function taskById(id) {
  return TASKS.find((t) => t.id === id) ?? null;
}

// An address the page will open or put behind a link: absolute http(s) only.
export function webAddress(text) {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const url = new URL(text);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
  } catch {
    return null;
  }
}

// The task's link: its article, else the deployment's link for it (`links`
// is the deployment's `tasks` record); null when there is none to open.
export function taskLink(task, links) {
  if (!task) return null;
  if (task.article) return `${WIKIPEDIA}${task.article}`;
  const table = links && typeof links === 'object' ? links : {};
  return webAddress(table[task.id]);
}
