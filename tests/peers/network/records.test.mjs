// Tasks, referrals and storage manifests over HTTP, with the reward totals
// the page credits from.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { someAddress, startNetwork } from './network_process.mjs';

let network;
before(async () => { network = await startNetwork(); });
after(() => network.stop());

describe('tasks', () => {
  test('each task is rewarded once; the total is the sum of the completed tasks', async () => {
    const wallet = someAddress();
    const complete = (taskId, net = 'testnet') => network.post('/api/tasks', { wallet, taskId, network: net });
    const steps = [
      { taskId: 'follow_x', alreadyCompleted: false, total: 0.1 },
      { taskId: 'follow_yt', alreadyCompleted: false, total: 0.3 },
      { taskId: 'follow_x', alreadyCompleted: true, total: 0.3 },
      { taskId: 'learn_security', alreadyCompleted: false, total: 0.45 },
    ];
    for (const s of steps) {
      const res = await complete(s.taskId);
      assert.equal(res.status, 200, res.text);
      assert.deepEqual([res.body.alreadyCompleted, res.body.wallet.taskRewards], [s.alreadyCompleted, s.total], s.taskId);
      assert.equal(typeof res.body.task.completedAt, 'number');
    }
    const unknown = await complete('follow_myspace');
    assert.deepEqual([unknown.status, unknown.body.error], [404, 'UNKNOWN_TASK']);

    const { body } = await network.get('/api/tasks', { wallet, network: 'testnet' });
    assert.deepEqual(body.tasks.filter((t) => t.completed).map((t) => t.id), ['follow_x', 'follow_yt', 'learn_security']);
    assert.equal(body.rewards.task, 0.45);
    assert.equal((await network.get('/api/tasks', { wallet, network: 'mainnet' })).body.rewards.task, 0, 'per network');
  });
});

describe('referrals', () => {
  const status = (wallet, ownCode = '') => network.get('/api/referral', { wallet, ownCode, network: 'testnet' });
  const activate = (wallet, code, ownCode = '') => network.post('/api/referral', { wallet, code, ownCode, network: 'testnet' });

  test('a referee activates a code once; both sides see their rewards', async () => {
    const referrer = someAddress();
    const referee = someAddress();
    const ownCode = (await status(referrer, referrer.slice(0, 6).toUpperCase())).body.ownCode;
    assert.equal(ownCode, referrer.slice(0, 6).toUpperCase(), 'the proposed code is kept when free');

    // A pasted referral link carries the code in lower case.
    const link = `https://veltrane.network/ref/?ref=${ownCode.toLowerCase()}&wallet=${referrer}`;
    const first = await activate(referee, link);
    assert.equal(first.status, 200, first.text);
    assert.deepEqual([first.body.summary.activatedCode, first.body.alreadyActivated, first.body.summary.rewards.referral], [ownCode, false, 0.1]);

    const again = await activate(referee, ownCode);
    assert.deepEqual([again.status, again.body.alreadyActivated, again.body.summary.rewards.referral], [200, true, 0.1]);

    const seen = (await status(referrer)).body;
    assert.deepEqual(seen.referrals.map((r) => [r.wallet, r.code]), [[referee, ownCode]]);
    assert.equal(typeof seen.referrals[0].activatedAt, 'number');
    assert.equal(seen.rewards.referral, 0.2);
  });

  test('a code taken by another wallet is not given twice', async () => {
    const first = '0xabcd' + someAddress().slice(6);
    const second = '0xabcd' + someAddress().slice(6);
    const a = (await status(first, '0XABCD')).body.ownCode;
    const b = (await status(second, '0XABCD')).body.ownCode;
    assert.equal(a, '0XABCD');
    assert.notEqual(b, a);
    assert.equal((await activate(first, b)).body.summary.activatedCode, b, 'the second code leads to the second wallet');
  });

  test('refusals carry the codes the page tells apart', async () => {
    const wallet = someAddress();
    const own = (await status(wallet)).body.ownCode;
    const cases = [
      { what: 'own code', args: [wallet, own], status: 400, error: 'SELF_REFERRAL' },
      { what: 'unknown code', args: [wallet, 'NOBODY1'], status: 404, error: 'INVALID_REFERRAL_CODE' },
      { what: 'too short', args: [wallet, 'ab!'], status: 400, error: 'INVALID_REFERRAL_CODE' },
      { what: 'no code', args: [wallet, ''], status: 400, error: 'REFERRAL_INPUT_REQUIRED' },
      { what: 'no wallet', args: ['', own], status: 400, error: 'REFERRAL_WALLET_REQUIRED' },
    ];
    for (const c of cases) {
      const res = await activate(...c.args);
      assert.deepEqual([res.status, res.body.error], [c.status, c.error], c.what);
    }
    assert.equal((await status(wallet)).body.activatedCode, null);
  });
});

describe('storage manifests', () => {
  test('a manifest holds the totals of the index last sent for a node', async () => {
    const files = [100, 200, 300].map((size, i) => ({ relative_path: `f${i}.bin`, size_bytes: size, sha256: 'a'.repeat(64), chunk_count: 1, modified_at: 0 }));
    const posted = await network.post('/api/storage/manifest', { nodeId: 'node_store', network: 'testnet', files });
    assert.equal(posted.status, 200, posted.text);
    assert.deepEqual([posted.body.manifest.totalFiles, posted.body.manifest.totalBytes], [3, 600]);

    const bad = await network.post('/api/storage/manifest', { nodeId: 'node_store', network: 'testnet', files: [...files, { relative_path: 'x', size_bytes: -1 }] });
    assert.deepEqual([bad.status, bad.body.error], [400, 'INVALID_FIELD']);
    const read = (await network.get('/api/storage/manifest', { nodeId: 'node_store', network: 'testnet' })).body;
    assert.deepEqual([read.totalFiles, read.totalBytes], [3, 600], 'a refused manifest leaves the last one');
    const none = (await network.get('/api/storage/manifest', { nodeId: 'node_other', network: 'testnet' })).body;
    assert.deepEqual([none.totalFiles, none.totalBytes], [0, 0]);
  });
});
