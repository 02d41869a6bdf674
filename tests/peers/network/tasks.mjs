// Reward tasks: each completed once per wallet and network; the wallet's
// task reward is the sum of the rewards of its completed tasks.
import { readAddress, readNetwork, readText } from './fields.mjs';
import { refuse } from './refusal.mjs';
import { lookup } from './state_file.mjs';

// VELT per task, as the page's task table offers them.
export const TASK_REWARDS = Object.freeze({
  follow_x: 0.1,
  follow_ig: 0.1,
  follow_tt: 0.1,
  follow_yt: 0.2,
  join_dc: 0.1,
  join_tg: 0.1,
  learn_blockchain: 0.15,
  learn_node: 0.15,
  learn_storage: 0.15,
  learn_security: 0.15,
});

const round6 = (value) => Number(value.toFixed(6));

function taskRewards(completed) {
  return round6(Object.keys(completed).reduce((sum, id) => sum + TASK_REWARDS[id], 0));
}

export function listTasks({ query, store }) {
  const wallet = readAddress(query, 'wallet');
  const completed = lookup(store.state.networks[readNetwork(query)].tasks, wallet) ?? {};
  const tasks = Object.keys(TASK_REWARDS).map((id) => ({
    id,
    reward: TASK_REWARDS[id],
    completed: Object.hasOwn(completed, id),
    completedAt: completed[id] ?? null,
  }));
  return { wallet, tasks, rewards: { task: taskRewards(completed) } };
}

export function completeTask({ body, store, now }) {
  const wallet = readAddress(body, 'wallet');
  const taskId = readText(body, 'taskId', { max: 64 });
  if (!Object.hasOwn(TASK_REWARDS, taskId)) refuse(404, 'UNKNOWN_TASK', `no task "${taskId}"`);
  const network = readNetwork(body);
  return store.update((state) => {
    const tasks = state.networks[network].tasks;
    const completed = (tasks[wallet] = lookup(tasks, wallet) ?? {});
    const alreadyCompleted = Object.hasOwn(completed, taskId);
    if (!alreadyCompleted) completed[taskId] = now;
    return {
      task: { id: taskId, reward: TASK_REWARDS[taskId], completed: true, completedAt: completed[taskId] },
      alreadyCompleted,
      wallet: { address: wallet, taskRewards: taskRewards(completed) },
    };
  });
}
