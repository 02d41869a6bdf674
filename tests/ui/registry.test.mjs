// The network registry in Chromium, desktop mode through the real bridge:
// the node's record, its heartbeat, the wallet's update at page load and the
// task claims, against firebase-server as the registry's database (read back
// through its REST API and a second, independent client) and the local test
// network as the web API.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { startCuttingProxy } from '../peers/registry/cutting_proxy.mjs';
import { observe, startDatabase } from '../peers/registry/database_process.mjs';
import { desktopPages, intoDashboard } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';
import { countIntervals } from './page_timers.mjs';
import { closedPort } from './test_deployment.mjs';

const UNAVAILABLE = 'Firebase unavailable in desktop session';
const HEARTBEAT_WAIT_MS = 25000; // one 15 s heartbeat and room to spare

async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The registry's console warnings on a page.
function registryWarnings(page) {
  const list = [];
  page.on('console', (m) => {
    if (m.type() === 'warning' && m.text().startsWith(UNAVAILABLE)) list.push(m.text());
  });
  return list;
}

// The page's own adapter, as the node controls start it; answers the stored node id.
const startAdapter = (page, base) =>
  page.evaluate(async (b) => {
    await window.NetworkAdapter.start(b);
    return pageStore.getItem('node_id');
  }, base);

const nodeIdOf = (page) => page.evaluate(() => window.Worker.NodeIdentity.getNodeId());

describe('the node record, its heartbeat and the wallet\'s update', () => {
  let f, network, db, pages, ui, page, nodeId, address, warnings;
  const registered = () => JSON.parse(fs.readFileSync(network.stateFile, 'utf8')).networks.testnet.nodes[nodeId];

  before(async () => {
    f = await pageFixture({ network: true, database: true, initScripts: [countIntervals] });
    ({ network, db, pages, ui, page } = f);
    warnings = registryWarnings(page);
    await intoDashboard(page, pages.url);
    page.on('dialog', (d) => d.dismiss());
    await page.evaluate(() => pageStore.setItem('storage', '40'));
    [nodeId, address] = await page.evaluate(() => [window.Worker.NodeIdentity.getNodeId(), window.state.address]);
  });
  after(() => f?.stop());

  test('a registration that fails ends the start: no record, no heartbeat', async () => {
    const gone = `http://127.0.0.1:${await closedPort()}`;
    await assert.rejects(startAdapter(page, gone));
    await page.waitForTimeout(1000);
    assert.equal(await db.get(`testnet/nodes/${nodeId}`), null);
    assert.equal(await page.evaluate(() => window.__liveIntervals(15000)), 0);
    assert.equal(registered()?.registeredAt, undefined);
  });

  test('a start registers the node with the network and writes its full record under the network\'s root', async () => {
    const before = Date.now();
    assert.equal(await startAdapter(page, network.url), nodeId);
    const record = await until('the record', () => db.get(`testnet/nodes/${nodeId}`));
    assert.deepEqual(Object.keys(record).sort(), ['lastSeen', 'status', 'storageGB', 'wallet']);
    assert.deepEqual({ ...record, lastSeen: 0 }, { wallet: address, storageGB: 40, lastSeen: 0, status: 'online' });
    assert.ok(record.lastSeen >= before && record.lastSeen <= Date.now(), `lastSeen ${record.lastSeen}`);
    const node = registered();
    assert.deepEqual({ wallet: node.wallet, storageGB: node.storageGB, platform: node.platform }, { wallet: address, storageGB: 40, platform: 'desktop' });
    assert.equal(await page.evaluate(() => window.__liveIntervals(15000)), 1);
    assert.deepEqual(warnings, []);
  });

  test('each start rewrites the whole record: the stored capacity as a number, the wallet only when there is one', async () => {
    const cases = [
      { storage: 'plenty', wallet: null, base: network.url, record: { storageGB: 0 } },
      { storage: '12.5', wallet: address, base: 'not an address', record: { wallet: address, storageGB: 12.5 } },
      { storage: null, wallet: address, base: network.url, record: { wallet: address, storageGB: 0 } },
    ];
    for (const c of cases) {
      await db.patch(`testnet/nodes/${nodeId}`, { stray: 'field', lastSeen: 1 });
      const registeredAt = registered().registeredAt;
      await page.evaluate(({ storage, wallet }) => {
        if (storage === null) pageStore.removeItem('storage');
        else pageStore.setItem('storage', storage);
        if (wallet === null) pageStore.removeItem('wallet_address');
        else pageStore.setItem('wallet_address', wallet);
      }, c);
      await startAdapter(page, c.base);
      // A heartbeat would merge into the record; only a full write drops the stray field.
      const record = await until('the rewritten record', async () => {
        const r = await db.get(`testnet/nodes/${nodeId}`);
        return !('stray' in r) && r;
      });
      assert.deepEqual({ ...record, lastSeen: 0 }, { ...c.record, lastSeen: 0, status: 'online' }, JSON.stringify(c));
      // An address the page may not call is not called: the network heard nothing new.
      if (c.base !== network.url) assert.equal(registered().registeredAt, registeredAt);
    }
    await page.evaluate(() => pageStore.setItem('storage', '40'));
    assert.equal(await page.evaluate(() => window.__liveIntervals(15000)), 1, 'one heartbeat however often the node starts');
    assert.deepEqual(warnings, []);
  });

  test('the heartbeat merges lastSeen and status every 15 s, under the root of the network selected at that time', async () => {
    await db.patch(`testnet/nodes/${nodeId}`, { note: 'kept', lastSeen: 1, status: 'away' });
    const beat = await until('a heartbeat', async () => {
      const r = await db.get(`testnet/nodes/${nodeId}`);
      return r.lastSeen > 1 && r;
    }, HEARTBEAT_WAIT_MS);
    assert.deepEqual({ ...beat, lastSeen: 0 }, { wallet: address, storageGB: 0, note: 'kept', lastSeen: 0, status: 'online' });

    await page.evaluate(() => window.switchNetwork());
    try {
      const moved = await until('a heartbeat under the mainnet root', () => db.get(`mainnet/nodes/${nodeId}`), HEARTBEAT_WAIT_MS);
      assert.deepEqual(Object.keys(moved).sort(), ['lastSeen', 'status']);
      assert.equal(moved.status, 'online');
    } finally {
      await page.evaluate(() => window.switchNetwork());
    }
    assert.deepEqual(warnings, []);
  });

  test('a registration the network refuses with an answer still writes the record', async () => {
    const before = await db.get(`testnet/nodes/${nodeId}`);
    const { registeredAt } = registered();
    await db.patch(`testnet/nodes/${nodeId}`, { stray: 'field' });
    // The network refuses a registration naming a wallet that is no address (400, with a JSON answer).
    await page.evaluate(() => pageStore.setItem('wallet_address', 'not-a-wallet'));
    assert.equal(await startAdapter(page, network.url), nodeId);
    await page.evaluate((a) => pageStore.setItem('wallet_address', a), address);
    const record = await until('the rewritten record', async () => {
      const r = await db.get(`testnet/nodes/${nodeId}`);
      return !('stray' in r) && r;
    });
    assert.equal(record.status, 'online');
    assert.equal(registered().registeredAt, registeredAt, 'the network registered nothing');
    assert.equal(await page.evaluate(() => window.__liveIntervals(15000)), 1);
    await db.put(`testnet/nodes/${nodeId}`, before);
  });

  test('a page load with a stored node id writes the wallet address into its record, under the stored network\'s root', async () => {
    await db.patch(`mainnet/nodes/${nodeId}`, { wallet: 'stale' });
    await page.evaluate(() => pageStore.setItem('network', 'mainnet'));
    await page.reload();
    await until('the address under mainnet', async () => (await db.get(`mainnet/nodes/${nodeId}`)).wallet === address);

    // Without an address the field is removed.
    await page.evaluate(() => {
      pageStore.setItem('network', 'testnet');
      pageStore.removeItem('wallet_address');
    });
    await db.patch(`testnet/nodes/${nodeId}`, { wallet: 'stale' });
    await page.reload();
    const record = await until('the wallet removed', async () => {
      const r = await db.get(`testnet/nodes/${nodeId}`);
      return !('wallet' in r) && r;
    });
    assert.equal(record.note, 'kept');
    await intoDashboard(page, pages.url); // unlocking stores the address again
    assert.deepEqual(warnings, []);
    assert.deepEqual(ui.errors, []);
  });

  test('a stored node id that is no single database key reaches no other entry', async () => {
    for (const hostile of ['victim/evil', 'a.b#c']) {
      const seen = warnings.length;
      await page.evaluate((id) => { pageStore.setItem('node_id', id); return pageStore.flushed(); }, hostile);
      await page.reload(); // the wallet's update at load
      await page.waitForFunction(() => document.readyState === 'complete');
      await startAdapter(page, 'not an address'); // the record's write
      await until('a warning for each', () => warnings.length >= seen + 2);
      assert.ok(warnings.slice(seen).every((w) => w.includes('is not a database key')), warnings.slice(seen).join('\n'));
    }
    assert.equal(await db.get('testnet/nodes/victim'), null);
    assert.deepEqual(Object.keys(await db.get('testnet/nodes')), [nodeId]);
    await page.evaluate((id) => { pageStore.setItem('node_id', id); return pageStore.flushed(); }, nodeId);
    await page.reload();
    assert.deepEqual(ui.errors, []);
  });
});

// Tasks as the network's operators put them into the pool: pending ones,
// ones already assigned or verified, and entries with missing, wrongly typed
// or hostile fields.
const hostile = '<img src=x onerror="window.__pwned=1">';
const settledTasks = {
  assigned: { status: 'assigned', assignedNode: 'node_other', claimedAt: 5, title: 'taken' },
  verified: { status: 'verified', assignedNode: 'node_other', claimedAt: 5, completed: true },
  noStatus: { title: 'untyped' },
  numberStatus: { status: 7 },
  upperCase: { status: 'PENDING' },
  recordStatus: { status: { pending: true } },
  textTask: 'pending',
  listTask: ['pending'],
  hostileTask: { status: hostile, title: hostile },
};

describe('task claims by two nodes', () => {
  let f, network, db, pagesA, pagesB, ui, a, b, idA, idB, observer, warnings;
  const pending = (title) => ({ status: 'pending', title, reward: 2 });

  before(async () => {
    f = await pageFixture({
      network: true,
      database: { seed: { tasks: { ...settledTasks, p1: pending('one'), p2: pending('two'), p3: pending('three') }, 'testnet/nodes/node_odd': { wallet: 42, storageGB: 'lots', status: hostile, lastSeen: 'never' } } },
    });
    ({ network, db, pages: pagesA, ui, page: a } = f);
    // Two nodes: two bridges, each with its own data and its own wallet.
    pagesB = f.scope.use(await desktopPages({ args: ['--deployment', f.deployment] }), (p) => p.stop());
    b = await (await ui.browser.newContext({ viewport: { width: 1200, height: 800 } })).newPage();
    b.on('pageerror', (e) => ui.errors.push(e.message));
    warnings = [...[a, b].map(registryWarnings)];
    await intoDashboard(a, pagesA.url);
    await intoDashboard(b, pagesB.url);
    [idA, idB] = await Promise.all([nodeIdOf(a), nodeIdOf(b)]);
    assert.notEqual(idA, idB);
    observer = f.scope.use(observe(db, 'tasks'), (o) => o.close());
  });
  after(() => f?.stop());

  const claimAll = (page, ids) =>
    page.evaluate(async (list) => {
      const { claimTaskSafely } = await import('./firebase.js');
      const results = await Promise.all(list.map((id) => claimTaskSafely(id, window.Worker.NodeIdentity.getNodeId())));
      return results.map((r) => (r === null ? null : r.committed));
    }, ids);

  test('two nodes racing for the same pending tasks: exactly one claim wins each', async () => {
    const race = Array.from({ length: 6 }, (_, i) => `race${i}`);
    await db.patch('tasks', Object.fromEntries(race.map((id) => [id, pending(id)])));
    const before = Date.now();
    const [fromA, fromB] = await Promise.all([claimAll(a, race), claimAll(b, race)]);
    const tasks = await db.get('tasks');
    race.forEach((id, i) => {
      assert.equal(fromA[i] + fromB[i], 1, `${id}: A ${fromA[i]}, B ${fromB[i]}`);
      const winner = fromA[i] ? idA : idB;
      const { claimedAt, ...rest } = tasks[id];
      assert.deepEqual(rest, { status: 'assigned', assignedNode: winner, title: id, reward: 2 });
      assert.ok(claimedAt >= before && claimedAt <= Date.now());
    });
    assert.deepEqual(warnings.flat(), []);
  });

  test('a task that is assigned, verified, removed or not a pending record is never claimed', async () => {
    const ids = [...Object.keys(settledTasks), 'removed'];
    const outcomes = await claimAll(a, ids);
    assert.deepEqual(outcomes.slice(0, -1), Object.keys(settledTasks).map(() => false));
    const tasks = await db.get('tasks');
    for (const [id, task] of Object.entries(settledTasks)) assert.deepEqual(tasks[id], task, id);
    assert.equal(tasks.removed, undefined, 'a removed task is not recreated');
  });

  test('the task watch of two running nodes claims every pending task once and leaves the others as they were', async () => {
    await Promise.all([startAdapter(a, network.url), startAdapter(b, network.url)]);
    const claimed = (ids) => async () => {
      const tasks = await db.get('tasks');
      return ids.every((id) => tasks[id]?.status === 'assigned') && tasks;
    };
    await until('the pending tasks claimed', claimed(['p1', 'p2', 'p3']));
    // Tasks added while both watch.
    await db.patch('tasks', { p4: pending('four'), p5: pending('five') });
    const tasks = await until('the new tasks claimed', claimed(['p4', 'p5']));
    await a.waitForTimeout(1000);

    for (const id of ['p1', 'p2', 'p3', 'p4', 'p5']) {
      assert.ok([idA, idB].includes(tasks[id].assignedNode), `${id}: ${tasks[id].assignedNode}`);
      // Every value the independent client saw: once assigned, never to another node or at another time.
      const claims = new Set(observer.values.map((all) => all?.[id]).filter((t) => t?.status === 'assigned').map((t) => `${t.assignedNode}@${t.claimedAt}`));
      assert.equal(claims.size, 1, `${id} was claimed as ${[...claims]}`);
    }
    assert.ok(observer.values.length > 1);
    for (const [id, task] of Object.entries(settledTasks)) {
      for (const all of observer.values) assert.deepEqual(all?.[id], task, id);
    }
    // Both records were written beside a record of junk, which stays as it was.
    const nodes = await db.get('testnet/nodes');
    assert.deepEqual(Object.keys(nodes).sort(), [idA, idB, 'node_odd'].sort());
    assert.equal(nodes.node_odd.status, hostile);
    assert.equal(await a.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(warnings.flat(), []);
    assert.deepEqual(ui.errors, []);
  });
});

describe('a registry database that cannot be reached', () => {
  let f, network, db, pages, ui, page, warnings, port;

  before(async () => {
    port = await closedPort();
    f = await pageFixture({ network: true, settings: { databaseURL: `http://127.0.0.1:${port}?ns=veltrane-test` } });
    ({ network, pages, ui, page } = f);
    warnings = registryWarnings(page);
    await intoDashboard(page, pages.url);
  });
  after(async () => {
    await page?.evaluate(() => window.Worker.stop()).catch(() => {});
    await f?.stop();
    // The database a test started on that port, once no page holds it.
    await db?.stop();
  });

  test('every operation gives one warning and its fallback, and the node carries on', async () => {
    const blocks = await page.evaluate(() => {
      window.state.nodeRunning = true;
      window.Worker.start();
      return window.state.blocks;
    });
    const answers = await page.evaluate(async () => {
      const registry = await import('./firebase.js');
      const id = window.Worker.NodeIdentity.getNodeId();
      const [write, update, touch, claim, unwatch] = await Promise.all([
        registry.writeNode(id, { status: 'online' }),
        registry.updateNode(id, { wallet: null }),
        registry.touchNode(id),
        registry.claimTaskSafely('t1', id),
        registry.watchCollection('tasks', () => { window.__delivered = true; }),
      ]);
      return { write, update, touch, claim, unwatch: typeof unwatch, ended: unwatch() };
    });
    assert.deepEqual(answers, { write: undefined, update: undefined, touch: undefined, claim: null, unwatch: 'function', ended: undefined });
    await until('the five warnings', () => warnings.length >= 5);
    await page.waitForTimeout(500);
    assert.equal(warnings.length, 5, warnings.join('\n'));

    // The adapter's start: registered with the network, then the record's write and the task watch fail.
    await startAdapter(page, network.url);
    await until('the start\'s two warnings', () => warnings.length >= 7);
    await page.waitForTimeout(1000);
    assert.equal(warnings.length, 7, warnings.join('\n'));
    assert.ok(await page.evaluate((b) => window.state.nodeRunning === true && window.state.blocks > b, blocks));
    assert.deepEqual(ui.errors, []);
  });

  test('once the database is there, the next heartbeats write the record and the task watch claims', async () => {
    const nodeId = await nodeIdOf(page);
    db = await startDatabase({ port });
    await db.put('tasks', { late: { status: 'pending', title: 'late' } });
    await until('the heartbeat\'s record', () => db.get(`testnet/nodes/${nodeId}`), 60000);
    const task = await until('the claim', async () => {
      const t = await db.get('tasks/late');
      return t.status === 'assigned' && t;
    }, 30000);
    assert.equal(task.assignedNode, nodeId);
    assert.deepEqual(ui.errors, []);
  });
});

describe('a registry database that drops the connection mid-transaction', () => {
  let f, db, proxy, pages, ui, page, nodeId, observer, warnings;

  before(async () => {
    f = await pageFixture({
      network: true,
      // Reconnections come back through the relay, as they would to a real
      // database's address.
      prepare: async ({ scope }) => {
        proxy = scope.use(await startCuttingProxy(), (p) => p.stop());
        db = scope.use(await startDatabase({ announce: `127.0.0.1:${proxy.port}` }), (d) => d.stop());
        proxy.target.port = db.port;
        return { databaseURL: `http://127.0.0.1:${proxy.port}?ns=veltrane-test` };
      },
    });
    ({ pages, ui, page } = f);
    warnings = registryWarnings(page);
    await intoDashboard(page, pages.url);
    nodeId = await nodeIdOf(page);
    observer = f.scope.use(observe(db, 'tasks'), (o) => o.close());
  });
  after(() => f?.stop());

  const claim = (id) =>
    page.evaluate(async ([task, node]) => {
      const { claimTaskSafely } = await import('./firebase.js');
      const result = await claimTaskSafely(task, node);
      return result === null ? null : result.committed;
    }, [id, nodeId]);

  // Until the page's registry client is connected again.
  const reconnected = () =>
    page.evaluate(async () => {
      const [app, api] = await Promise.all([import('./vendor/firebase-app.js'), import('./vendor/firebase-database.js')]);
      const db = api.getDatabase(app.getApp('veltrane-registry'));
      await new Promise((resolve) => {
        const off = api.onValue(api.ref(db, '.info/connected'), (snapshot) => {
          if (snapshot.val() !== true) return;
          resolve();
          setTimeout(() => off());
        });
      });
    });

  test('a claim cut off before or after its write reaches the database fails as a claim, and claiming again never claims twice', { timeout: 90000 }, async () => {
    for (const [when, left] of [['before', 'pending'], ['after', 'assigned']]) {
      const id = `cut_${when}`;
      await db.put(`tasks/${id}`, { status: 'pending', title: id, reward: 2 });
      // The transaction's conditional write of the claim (a put with a hash;
      // a first try made on an empty local copy writes nothing and is passed).
      proxy.cutNext((text) => text.includes('"a":"p"') && text.includes(`/tasks/${id}"`) && text.includes('"h":') && text.includes('"assignedNode"'), when);
      assert.equal(await claim(id), null, `${when}: a cut transaction is not reported as a claim`);
      assert.equal(proxy.cuts.length, when === 'before' ? 1 : 2, `${when}: the connection was cut in the transaction`);
      assert.equal((await db.get(`tasks/${id}`)).status, left, `${when}: what the database kept`);
      await reconnected();
      // Once the connection is back: the task is claimed, or found already
      // this node's and left as it is.
      assert.equal(await claim(id), when === 'before', `${when}: the second claim commits`);
      const task = await db.get(`tasks/${id}`);
      assert.deepEqual([task.status, task.assignedNode], ['assigned', nodeId], when);
      const claims = new Set(observer.values.map((all) => all?.[id]).filter((t) => t?.status === 'assigned').map((t) => t.claimedAt));
      assert.equal(claims.size, 1, `${when}: claimed as ${[...claims]}`);
    }
    await until('one warning per cut claim', () => warnings.length >= 2);
    // The connection came back: the registry still answers.
    await page.evaluate(async (node) => {
      const { writeNode } = await import('./firebase.js');
      await writeNode(node, { status: 'online' });
    }, nodeId);
    assert.equal((await db.get(`testnet/nodes/${nodeId}`)).status, 'online');
    assert.equal(warnings.length, 2, warnings.join('\n'));
    assert.deepEqual(ui.errors, []);
  });
});

describe('a pool with thousands of pending tasks', () => {
  let f, network, db, ui, page;

  before(async () => {
    const many = Object.fromEntries(Array.from({ length: 3000 }, (_, i) => [`bulk_${String(i).padStart(4, '0')}`, { status: 'pending', title: `bulk ${i}`, reward: 1 }]));
    f = await pageFixture({ network: true, database: { seed: { tasks: many } }, open: 'dashboard' });
    ({ network, db, ui, page } = f);
  });
  after(() => f?.stop());

  test('the node claims a few per heartbeat, not all it sees at once', async () => {
    const nodeId = await startAdapter(page, network.url);
    const assigned = async () => Object.values(await db.get('tasks')).filter((t) => t.status === 'assigned');
    const first = await until('the first claims', async () => (await assigned()).length > 0 && (await assigned()), 30000);
    // Well within one heartbeat: the first pass's claims and no more.
    await page.waitForTimeout(4000);
    const settled = await assigned();
    assert.ok(settled.length <= 8, `${settled.length} tasks claimed before the next heartbeat`);
    assert.ok(settled.length >= first.length);
    assert.ok(settled.every((t) => t.assignedNode === nodeId));
    // The page still answers, and the next heartbeat claims more.
    assert.equal(await page.evaluate(() => 1 + 1), 2);
    await until('the next heartbeat\'s claims', async () => (await assigned()).length > settled.length, HEARTBEAT_WAIT_MS);
    assert.deepEqual(ui.errors, []);
  });
});
