// The node explorer in Chromium through the real bridge: the node view from
// a seeded public node snapshot, the chain panel from the descriptor the
// deployment describes, and the contract writer against a real local EVM
// node (anvil) with the test contracts of tests/peers/evm deployed; then
// the explorer without its chain, the forwarding page, and the ways in from
// the dashboard and back.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { decodeAddress, decodeBytes, decodeUint, encodeArgs } from '../peers/evm/abi.mjs';
import { tempDir } from '../peers/network/network_process.mjs';
import { openTab, stateOf, text } from './node_pages.mjs';
import { builtPages, intoDashboard, pageName, screenshotDir } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const UINT256_MAX = ((1n << 256n) - 1n).toString();
const EMPTY_ROW = 'No visible nodes yet. Start your desktop node so it registers in the local explorer.';

// Opens the explorer and waits until it has loaded its chain (or given up
// on it) and drawn the node view.
async function openExplorer(page, url) {
  await page.goto(new URL('nodeexplorer.html', url).href);
  await page.waitForFunction(() => document.getElementById('explorerListingNote').textContent !== 'Live listing');
}

const rows = (page, body) => page.$$eval(`#${body} tr`, (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
const cards = (page, id) => page.$$eval(`#${id} .tile`, (tiles) => tiles.map((t) => [t.querySelector('.tile-label').textContent, t.querySelector('strong').textContent]));
const output = (page) => text(page, '#writerOutput');

// The page's trend line as its points.
const linePoints = (page, card) =>
  page.$eval(`#${card} .trend-line`, (p) => p.getAttribute('d').split(/[ML]/).filter((s) => s.trim()).map((s) => s.trim().split(/\s+/).map(Number)));

// The series and its place in the 300 × 118 box, computed here from the formula.
function expectedPoints(base, total, variance) {
  const series = Array.from({ length: 10 }, (_, i) => Math.max(0, base + Math.sin((i + 1) * 0.75) * variance + (i * total) / 18));
  const top = Math.max(...series, 1);
  const bottom = Math.min(...series, 0);
  const range = Math.max(top - bottom, 1);
  return series.map((v, i) => [(i * 300) / 9, 118 - ((v - bottom) / range) * 118]);
}

function assertNear(actual, wanted, what) {
  assert.equal(actual.length, wanted.length, what);
  actual.forEach(([x, y], i) => {
    assert.ok(Math.abs(x - wanted[i][0]) < 0.01 && Math.abs(y - wanted[i][1]) < 0.01, `${what} point ${i}: ${[x, y]} is not ${wanted[i]}`);
  });
}

async function fillWriter(page, { action = 'mint', token, recipient = '', amount = '', calldata = '' }) {
  await page.selectOption('#writerAction', action);
  if (token) await page.selectOption('#writerToken', token);
  await page.fill('#writerRecipient', recipient);
  await page.fill('#writerAmount', amount);
  await page.fill('#writerCalldata', calldata);
}

// Presses a writer button and waits for its answer in the output.
async function press(page, id) {
  const before = await output(page);
  await page.evaluate(() => { document.getElementById('writerOutput').textContent = ''; });
  await page.click(`#${id}`);
  await page.waitForFunction(() => document.getElementById('writerOutput').textContent !== '');
  return { before, after: await output(page) };
}

const NOW = Date.UTC(2026, 0, 2, 3, 4, 5);
// A node id as the table shows it: whole up to 17 characters, else 8 + "..." + 6.
const shownId = (id) => (id.length <= 17 ? id : `${id.slice(0, 8)}...${id.slice(-6)}`);
const HOSTILE_ID = '<img src=x onerror="window.__pwned=1">';
const SEEDED = [
  { nodeId: 'node_3f2a9c1b7d4e', address: '0xAbCdEf0123456789aBcDeF0123456789AbCdEf01', status: 'running', network: 'testnet', storage: 50, stake: 12.5, uptime: 3, peers: 6, blocks: 1234, claimable: 0.25, lastSeen: NOW, veltclick: true },
  { nodeId: 'node_a1b2c3d4e5f6', address: '0123456789abcdef', status: 'paused', network: 'mainnet', storage: 20, stake: 3, uptime: 1, peers: 3, blocks: 10, claimable: 0.5, lastSeen: NOW, genesis: true },
  { nodeId: HOSTILE_ID, address: '<b>0123456789abcdef</b>', status: '<i>stopped</i>', network: '<u>testnet</u>', storage: 5 },
  { nodeId: 'node_77e1d0c2aa90', address: '0123456789abcdefg', status: 'stopped', storage: '7', stake: null, blocks: 1 },
];

describe('the explorer against a real local EVM', () => {
  let f, evm, pages, ui, settings;
  const rpcRequests = []; // JSON-RPC methods the page sent to the EVM node
  before(async () => {
    f = await pageFixture({ evm: true, clipboard: true });
    ({ evm, pages, ui, settings } = f);
    ui.page.on('request', (request) => {
      if (request.url().startsWith(evm.url) && request.method() === 'POST') rpcRequests.push(JSON.parse(request.postData()).method);
    });
    await ui.page.goto(pages.url);
  });
  after(() => f?.stop());

  test('the node view: network choice and search, totals, trends and table from the seeded snapshot', async () => {
    const { page } = ui;
    await page.evaluate((nodes) => pageStore.setItem('public_nodes', JSON.stringify(nodes)), SEEDED);
    await openExplorer(page, pages.url);
    const ids = async () => (await rows(page, 'nodeTableBody')).map((cells) => cells[0]);
    const cases = [
      // network, search, node ids kept, chip, listing note
      ['all', '', SEEDED.map((n) => n.nodeId), 'All Networks', '4 visible nodes'],
      ['testnet', '', ['node_3f2a9c1b7d4e', 'node_77e1d0c2aa90'], 'Testnet', '2 visible nodes'],
      ['mainnet', '', ['node_a1b2c3d4e5f6'], 'Mainnet', '1 visible node'],
      ['all', 'paus', ['node_a1b2c3d4e5f6'], 'All Networks', '1 visible node'],
      ['all', 'ABCDEF01', ['node_3f2a9c1b7d4e'], 'All Networks', '1 visible node'],
      ['all', 'D4E5', ['node_a1b2c3d4e5f6'], 'All Networks', '1 visible node'],
      ['all', 'STOPPED', [HOSTILE_ID, 'node_77e1d0c2aa90'], 'All Networks', '2 visible nodes'],
      ['mainnet', 'run', [], 'Mainnet', '0 visible nodes'],
    ];
    for (const [network, search, kept, chip, note] of cases) {
      await page.selectOption('#explorerNetworkFilter', network);
      await page.fill('#explorerSearch', search);
      const what = `${network} / ${search}`;
      assert.deepEqual(await ids(), kept.length ? kept.map(shownId) : [EMPTY_ROW], what);
      assert.equal(await text(page, '#explorerNetworkChip'), chip, what);
      assert.equal(await text(page, '#explorerListingNote'), note, what);
    }

    // The testnet pair: totals, cards, sidebar, trends and cells.
    await page.fill('#explorerSearch', '');
    await page.selectOption('#explorerNetworkFilter', 'testnet');
    const grouped = await page.evaluate(() => [(1235).toLocaleString(), (1233).toLocaleString(), (1234).toLocaleString()]);
    assert.deepEqual(await cards(page, 'nodeSummaryCards'), [
      ['Best Block', grouped[0]], ['Finalized Block', grouped[1]], ['Average Time', '9s'],
      ['Last Block', 'active now'], ['TPS', '2'], ['Total Stake', '12.50 VELT'],
    ]);
    assert.deepEqual(await page.$$eval('.explorer-side-totals p', (ps) => ps.map((p) => p.textContent)),
      ['2 active desktop nodes', '50 GB total visible storage', '12.50 VELT stake securing the network']);
    assertNear(await linePoints(page, 'trendLive'), expectedPoints(2, 4, 1), 'live nodes');
    assertNear(await linePoints(page, 'trendTasks'), expectedPoints(1, 3, 1.8), 'task nodes');
    assertNear(await linePoints(page, 'trendRewards'), expectedPoints(0.25, 0.45, 0.05), 'rewards');
    assert.equal(await text(page, '#trendLive .trend-value'), '2 online now');
    assert.equal(await text(page, '#trendRewards .trend-value'), '0.250000 VELT');
    const rewardsPeak = Math.max(...Array.from({ length: 10 }, (_, i) => 0.25 + Math.sin((i + 1) * 0.75) * 0.05 + (i * 0.45) / 18));
    assert.equal(await text(page, '#trendRewards .trend-peak'), `Peak ${rewardsPeak.toFixed(6)}`);
    const areaOfLive = await page.$eval('#trendLive .trend-area', (p) => p.getAttribute('d'));
    assert.match(areaOfLive, / L300 118 L0 118 Z$/);
    assert.equal(await page.$eval('#trendLive', (c) => getComputedStyle(c.querySelector('.trend-line')).stroke), 'rgb(255, 91, 99)');

    const seen = await page.evaluate((ms) => new Date(ms).toLocaleString(), NOW);
    assert.deepEqual(await rows(page, 'nodeTableBody'), [
      ['node_3f2a9c1b7d4e', 'running', '0xAbCdEf...CdEf01', 'testnet', '50 GB', '12.50 VELT', '3.00 h', '6', grouped[2], '0.250000 VELT', seen],
      ['node_77e1d0c2aa90', 'stopped', '01234567...bcdefg', 'testnet', '0 GB', '0.00 VELT', '0.00 h', '0', '1', '0.000000 VELT', 'Unknown'],
    ]);
    assert.deepEqual(await page.$$eval('#nodeTableBody .status-pill', (all) => all.map((p) => p.className)),
      ['status-pill status-running', 'status-pill status-stopped']);
    await page.selectOption('#explorerNetworkFilter', 'mainnet');
    assert.deepEqual((await rows(page, 'nodeTableBody'))[0].slice(1, 3), ['paused', '0123456789abcdef']);
    assert.equal(await page.$eval('#nodeTableBody .status-pill', (p) => p.className), 'status-pill status-paused');

    // "Refresh View" reads the snapshot again.
    await page.evaluate((nodes) => pageStore.setItem('public_nodes', JSON.stringify(nodes)), [{ ...SEEDED[1], nodeId: 'node_refreshed01' }]);
    await page.click('#explorerRefreshBtn');
    assert.deepEqual(await ids(), ['node_refreshed01']);
  });

  test('node ids, wallets, statuses and networks from the store are shown as text, never as markup', async () => {
    const { page } = ui;
    await page.evaluate((nodes) => pageStore.setItem('public_nodes', JSON.stringify(nodes)), SEEDED);
    await openExplorer(page, pages.url);
    await page.fill('#explorerSearch', 'onerror');
    const [cells] = await rows(page, 'nodeTableBody');
    assert.deepEqual(cells.slice(0, 4), [shownId(HOSTILE_ID), '<i>stopped</i>', '<b>01234...ef</b>', '<u>testnet</u>']);
    assert.deepEqual(await page.$$eval('#nodeTableBody .long-value span', (spans) => spans.map((s) => s.title)), [HOSTILE_ID, '<b>0123456789abcdef</b>']);
    assert.equal(await page.$$eval('#nodeTableBody img, #nodeTableBody b, #nodeTableBody i, #nodeTableBody u', (els) => els.length), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(ui.errors, []);
  });

  test('ten thousand records: a window of rows that scrolls, search over all of them, long ids shortened with the whole value to copy', async () => {
    const { page } = ui;
    const LONG_ID = `node_${'9'.repeat(395)}`;
    await page.evaluate((longId) => {
      const nodes = Array.from({ length: 10000 }, (_, i) => ({
        nodeId: i === 5000 ? longId : `node_${String(i).padStart(12, '0')}`,
        address: `0x${String(i).padStart(40, 'a')}`, status: i % 2 ? 'running' : 'stopped', storage: 1, stake: 1, blocks: 1,
      }));
      pageStore.setItem('public_nodes', JSON.stringify(nodes));
    }, LONG_ID);
    await openExplorer(page, pages.url);
    const dataRows = () => page.$$eval('#nodeTableBody tr:not(.row-spacer)', (trs) => trs.map((tr) => tr.cells[0].textContent));
    const scrollTo = async (top) => {
      await page.$eval('#nodeTableScroll', (el, y) => { el.scrollTop = y; }, top);
      await page.waitForFunction(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));
    };

    // All records are counted, only a window of them is in the document, and
    // the spacers hold the whole list's height.
    assert.equal(await text(page, '#explorerListingNote'), '10000 visible nodes');
    assert.deepEqual(await cards(page, 'nodeSummaryCards').then((c) => c[5]), ['Total Stake', '10000.00 VELT']);
    const first = await dataRows();
    assert.ok(first.length > 10 && first.length < 100, `${first.length} rows drawn`);
    assert.equal(first[0], 'node_000000000000');
    const height = await page.$eval('#nodeTableBody', (b) => b.getBoundingClientRect().height);
    assert.ok(Math.abs(height - 10000 * 40) < 40, `the body is ${height} px high`);

    // Scrolled to the end: the last records, still a window.
    await scrollTo(10000 * 40);
    const last = await dataRows();
    assert.equal(last.at(-1), 'node_000000009999');
    assert.ok(last.length < 100);

    // Scrolled to the middle: the long id shortened, whole in its tooltip and on the clipboard.
    await scrollTo(5000 * 40 - 100);
    assert.ok((await dataRows()).includes(shownId(LONG_ID)));
    const longCell = page.locator('#nodeTableBody td.long-value', { hasText: shownId(LONG_ID) });
    assert.equal(await longCell.locator('span').getAttribute('title'), LONG_ID);
    await longCell.hover();
    await longCell.getByRole('button', { name: 'Copy node id' }).click();
    await page.waitForFunction(() => document.querySelector('.copy-cell.copied') !== null);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), LONG_ID);

    // At 1200 px the table does not scroll sideways, the long id in view.
    const sideways = await page.$eval('#nodeTableScroll', (el) => el.scrollWidth - el.clientWidth);
    assert.ok(sideways <= 1, `the table is ${sideways} px too wide`);

    // A search runs over every record, from the top of the list.
    await page.fill('#explorerSearch', '000000009998');
    assert.deepEqual(await dataRows(), ['node_000000009998']);
    assert.equal(await page.$$eval('#nodeTableBody tr.row-spacer', (trs) => trs.length), 0);
    await page.fill('#explorerSearch', 'node_0000000001');
    assert.equal(await text(page, '#explorerListingNote'), '100 visible nodes');
    assert.equal((await dataRows())[0], 'node_000000000100');
    await page.fill('#explorerSearch', '');
    assert.deepEqual(ui.errors, []);
  });

  test('an empty or unreadable snapshot: the empty row, 0 visible nodes, "0s", "waiting", TPS 1, trends from base 0', async () => {
    const { page } = ui;
    for (const [stored, note] of [[null, '0 visible nodes'], ['{"nodeId":', 'Stored node list unreadable']]) {
      await page.evaluate((s) => (s === null ? pageStore.removeItem('public_nodes') : pageStore.setItem('public_nodes', s)), stored);
      await openExplorer(page, pages.url);
      assert.deepEqual(await rows(page, 'nodeTableBody'), [[EMPTY_ROW]]);
      assert.equal(await page.$eval('#nodeTableBody td', (td) => td.colSpan), 11);
      assert.equal(await text(page, '#explorerListingNote'), note);
      assert.deepEqual((await cards(page, 'nodeSummaryCards')).map(([, v]) => v), ['0', '0', '0s', 'waiting', '1', '0.00 VELT']);
      assertNear(await linePoints(page, 'trendLive'), expectedPoints(0, 2, 1), 'live nodes');
      assertNear(await linePoints(page, 'trendRewards'), expectedPoints(0, 0.2, 0.04), 'rewards');
      assert.deepEqual(await page.$$eval('.trend-value', (all) => all.map((e) => e.textContent)), ['0 online now', '2 task nodes', '0.000000 VELT']);
    }
    assert.deepEqual(ui.errors, []);
  });

  test('the chain panel and the tokens come from the descriptor, which names the deployed contracts', async () => {
    const { page } = ui;
    await openExplorer(page, pages.url);
    const descriptor = await page.evaluate(() => fetch('./veltrane-chain.json').then((r) => r.json()));
    assert.equal(descriptor.chain.rpcUrl, evm.url);
    assert.equal(descriptor.chain.writerContract.address.toLowerCase(), evm.writer);
    assert.deepEqual(descriptor.tokens.map((t) => [t.symbol, t.contractAddress.toLowerCase()]), evm.tokens.map((t) => [t.symbol, t.address]));

    assert.equal(await text(page, '#chainNote'), 'Veltrane EVM • Chain ID 33601');
    assert.deepEqual(await cards(page, 'chainCards'), [
      ['Chain', 'Veltrane EVM'], ['Chain ID', '33601'], ['RPC', evm.url], ['Writer Contract', '0x5FbDB2...64180aa3'],
      ['EVM Compatible', 'Yes'], ['Cross-Chain Ready', 'Yes'],
    ]);
    assert.equal(await text(page, '#tokenNote'), '4 contracts');
    const supply = (s) => page.evaluate((digits) => BigInt(digits).toLocaleString(), s);
    const wantedRows = [];
    for (const t of descriptor.tokens) {
      wantedRows.push([t.name, t.symbol, `${t.contractAddress.slice(0, 10)}...${t.contractAddress.slice(-10)}`, await supply(t.initialSupply), '18', 'ERC20', 'View source']);
    }
    assert.deepEqual(await rows(page, 'tokenTableBody'), wantedRows);
    const links = await page.$$eval('#tokenTableBody a', (all) => all.map((a) => [a.href, a.target, a.rel]));
    assert.deepEqual(links, descriptor.tokens.map(() => [settings.evm.contractSources.VeltraneToken, '_blank', 'noopener noreferrer']));
    assert.deepEqual(await page.$$eval('#writerToken option', (all) => all.map((o) => [o.value, o.textContent])),
      descriptor.tokens.map((t) => [t.contractAddress, `${t.symbol} • ${t.contractAddress.slice(0, 8)}...${t.contractAddress.slice(-8)}`]));
  });

  test('prepare: the payload is shown and put on the clipboard; nothing goes to the chain', async () => {
    const { page } = ui;
    await openExplorer(page, pages.url);
    const sent = rpcRequests.length;
    const chain = { chainId: 33601, rpcUrl: evm.url, writerContract: '0x5FbDB2315678afecb367f032d93F642f64180aa3' };
    const note = 'Prepared by Veltrane explorer writer interface. Submit with an EVM wallet or backend relayer.';
    const vst = evm.tokens[1];
    const recipient = evm.accounts[3];
    const cases = [
      [{ token: (await page.$$eval('#writerToken option', (o) => o[1].value)), recipient, amount: '1.9' }, 'mint', (t) => ({ token: t, to: recipient, amount: '1.9' })],
      [{ action: 'execute', recipient: evm.probe }, 'execute', () => ({ target: evm.probe, value: '0', data: '0x' })],
    ];
    assert.equal(cases[0][0].token.toLowerCase(), vst.address);
    for (const [fields, action, params] of cases) {
      await fillWriter(page, fields);
      const { after: shown } = await press(page, 'prepareWriterBtn');
      assert.deepEqual(JSON.parse(shown), { ...chain, action, params: params(fields.token), note });
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shown);
    }
    assert.equal(rpcRequests.length, sent);
  });

  test('a field that fails its check is answered with its message and nothing is sent', async () => {
    const { page } = ui;
    await openExplorer(page, pages.url);
    const nonce = () => evm.rpc('eth_getTransactionCount', [evm.accounts[0], 'latest']);
    const nonceBefore = await nonce();
    const sent = rpcRequests.length;
    const cases = [
      [{ recipient: '' }, 'Recipient must be a 20-byte hex address: 0x followed by 40 hex digits.'],
      [{ recipient: evm.accounts[3].slice(0, -2) }, 'Recipient must be a 20-byte hex address: 0x followed by 40 hex digits.'],
      [{ recipient: evm.accounts[3], amount: '-5' }, 'Token amount must be a non-negative whole number in decimal digits.'],
      [{ recipient: evm.accounts[3], amount: '1e18' }, 'Token amount must be a non-negative whole number in decimal digits.'],
      [{ recipient: evm.accounts[3], amount: `${UINT256_MAX}0` }, 'Token amount is larger than the largest uint256.'],
      [{ action: 'execute', recipient: evm.probe, calldata: '0xabc' }, 'Calldata must have an even number of hex digits (whole bytes).'],
      [{ action: 'execute', recipient: evm.probe, calldata: '0x<script>' }, 'Calldata must be hex digits (0x optional).'],
    ];
    for (const [fields, message] of cases) {
      await fillWriter(page, fields);
      assert.equal((await press(page, 'sendWriterBtn')).after, `Writer transaction failed: ${message}`, JSON.stringify(fields));
      assert.equal((await press(page, 'prepareWriterBtn')).after, message, JSON.stringify(fields));
    }
    assert.equal(rpcRequests.length, sent, 'requests reached the EVM node');
    assert.equal(await nonce(), nonceBefore);
  });

  test('detect the RPC account, then send: a mint shows in the token balance, an execute reaches its target', async () => {
    const { page } = ui;
    await openExplorer(page, pages.url);
    const detected = JSON.parse((await press(page, 'detectRpcAccountBtn')).after);
    assert.deepEqual(detected, { rpcUrl: evm.url, accounts: evm.accounts });

    const token = evm.selectors.VeltraneToken;
    const probe = evm.selectors.CallProbe;
    const balance = async (t, who) => decodeUint(await evm.call(t.address, token['balanceOf(address)'], encodeArgs(['address'], [who])));
    // Sends what the fields say and answers the mined receipt of the hash shown.
    const send = async (fields) => {
      await fillWriter(page, fields);
      const shown = JSON.parse((await press(page, 'sendWriterBtn')).after);
      assert.deepEqual(Object.keys(shown), ['rpcUrl', 'from', 'writerContract', 'action', 'txHash']);
      assert.deepEqual({ ...shown, txHash: undefined },
        { rpcUrl: evm.url, from: evm.accounts[0], writerContract: '0x5FbDB2315678afecb367f032d93F642f64180aa3', action: fields.action ?? 'mint', txHash: undefined });
      const receipt = await evm.rpc('eth_getTransactionReceipt', [shown.txHash]);
      assert.equal(receipt.status, '0x1');
      assert.equal(receipt.to, evm.writer);
      return receipt;
    };

    const [velt, vst] = evm.tokens;
    const recipient = evm.accounts[3];
    const tokenValue = await page.$$eval('#writerToken option', (o) => o[1].value);
    await send({ token: tokenValue, recipient, amount: '1234.9' });
    assert.equal(await balance(vst, recipient), 1234n);
    assert.equal(await balance(velt, recipient), 0n);
    await send({ token: tokenValue, recipient: recipient.slice(2), amount: '' });
    assert.equal(await balance(vst, recipient), 1234n);

    const probeState = async () => ({
      calls: decodeUint(await evm.call(evm.probe, probe['calls()'])),
      caller: decodeAddress(await evm.call(evm.probe, probe['lastCaller()'])),
      value: decodeUint(await evm.call(evm.probe, probe['lastValue()'])),
      data: decodeBytes(await evm.call(evm.probe, probe['lastData()'])),
    });
    await send({ action: 'execute', recipient: evm.probe, amount: '0', calldata: '0xDEADBEEF01' });
    assert.deepEqual(await probeState(), { calls: 1n, caller: evm.writer, value: 0n, data: '0xdeadbeef01' });
    const long = `0x${'5a'.repeat(70)}`;
    await send({ action: 'execute', recipient: evm.probe, amount: '', calldata: long });
    assert.deepEqual(await probeState(), { calls: 2n, caller: evm.writer, value: 0n, data: long });
    await send({ action: 'execute', recipient: evm.probe, amount: '', calldata: '' });
    assert.deepEqual(await probeState(), { calls: 3n, caller: evm.writer, value: 0n, data: '0x' });
    // A value travels from the writer's own balance.
    await evm.rpc('eth_sendTransaction', [{ from: evm.accounts[1], to: evm.writer, value: '0x10' }]);
    await send({ action: 'execute', recipient: evm.probe, amount: '7', calldata: '0x01' });
    assert.deepEqual(await probeState(), { calls: 4n, caller: evm.writer, value: 7n, data: '0x01' });

    // An error answer of the endpoint is shown with the endpoint's message.
    const funds = await evm.rpc('eth_getBalance', [evm.accounts[0], 'latest']);
    await evm.rpc('anvil_setBalance', [evm.accounts[0], '0x0']);
    await fillWriter(page, { token: tokenValue, recipient, amount: '1' });
    assert.match((await press(page, 'sendWriterBtn')).after, /^Writer transaction failed: .*insufficient funds/i);
    await evm.rpc('anvil_setBalance', [evm.accounts[0], funds]);
    assert.equal(await balance(vst, recipient), 1234n);

    // The largest uint256 passes the checks and is sent whole; the token's
    // supply then overflows and the chain reverts the transaction.
    await fillWriter(page, { token: tokenValue, recipient, amount: UINT256_MAX });
    const { txHash } = JSON.parse((await press(page, 'sendWriterBtn')).after);
    const reverted = await evm.rpc('eth_getTransactionReceipt', [txHash]);
    assert.equal(reverted.status, '0x0');
    const mined = await evm.rpc('eth_getTransactionByHash', [txHash]);
    assert.equal(mined.input.slice(-64), 'f'.repeat(64));
    assert.equal(await balance(vst, recipient), 1234n);
  });

  test('with the EVM node gone: the message, and no transaction is attempted', async () => {
    const { page } = ui;
    await openExplorer(page, pages.url);
    await evm.stop();
    const from = rpcRequests.length;
    assert.equal((await press(page, 'detectRpcAccountBtn')).after, 'Unable to detect local RPC account: RPC_UNREACHABLE');
    await fillWriter(page, { recipient: evm.accounts[3], amount: '5' });
    assert.equal((await press(page, 'sendWriterBtn')).after, 'Writer transaction failed: RPC_UNREACHABLE');
    assert.deepEqual(rpcRequests.slice(from), ['eth_accounts', 'eth_accounts']);
    assert.equal(await page.$eval('#sendWriterBtn', (b) => [b.disabled, b.textContent].join()), 'false,Send Writer Transaction');
  });
});

describe('the explorer without its chain descriptor', () => {
  let f, pages, ui;
  before(async () => {
    // The pages without the descriptor: its address answers the dashboard page, as any unknown path does.
    const folder = path.join(tempDir(), 'ui');
    fs.cpSync(builtPages(), folder, { recursive: true, filter: (src) => path.basename(src) !== 'veltrane-chain.json' });
    f = await pageFixture({ bridgeArgs: ['--ui-dir', folder], open: 'lock' });
    ({ pages, ui } = f);
  });
  after(() => f?.stop());

  test('the writer says so, the chain panels keep their first texts, and prepare and send do nothing', async () => {
    const { page } = ui;
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    await page.evaluate((nodes) => pageStore.setItem('public_nodes', JSON.stringify(nodes)), SEEDED.slice(0, 1));
    await openExplorer(page, pages.url);
    assert.equal(await output(page), 'Unable to load Veltrane chain manifest.');
    assert.equal(await text(page, '#chainNote'), 'Manifest loading');
    assert.equal(await text(page, '#tokenNote'), '0 contracts');
    assert.deepEqual((await cards(page, 'chainCards')).map(([, v]) => v), Array(6).fill('Pending'));
    assert.equal(await text(page, '#explorerListingNote'), '1 visible node');

    const loaded = requests.length;
    await fillWriter(page, { recipient: `0x${'1'.repeat(40)}`, amount: '1' });
    await page.click('#prepareWriterBtn');
    await page.click('#sendWriterBtn');
    assert.equal(await output(page), 'Unable to load Veltrane chain manifest.');
    assert.equal((await press(page, 'detectRpcAccountBtn')).after, 'Unable to detect local RPC account: RPC_UNAVAILABLE');
    assert.deepEqual(requests.slice(loaded), []);
    assert.deepEqual(ui.errors, []);
  });
});

describe('into the explorer and back', () => {
  let session, pages, ui;
  before(async () => {
    session = await pageFixture({ open: 'dashboard' });
    ({ pages, ui } = session);
  });
  after(() => session?.stop());

  test('each way in opens the explorer, which lists this node; "Back To App" starts again at the lock screen', async () => {
    const { page } = ui;
    const ways = [
      ['node', '#node .card button:has-text("Open Node Explorer")'],
      ['settings', '#guideHelpCard button:has-text("Open Node Explorer")'],
      ['overview', '.app-footer button:has-text("View Node Explorer")'],
    ];
    for (const [tab, button] of ways) {
      await openTab(page, tab);
      const { address } = await stateOf(page, 'address');
      const nodeId = await text(page, '#nodeIdentityValue');
      await Promise.all([page.waitForNavigation(), page.click(button)]);
      assert.equal(pageName(page.url()), '/nodeexplorer.html', button);
      await page.waitForFunction(() => document.getElementById('explorerListingNote').textContent !== 'Live listing');
      assert.equal(await page.title(), 'Veltrane Node Explorer');
      const row = (await rows(page, 'nodeTableBody')).find((cells) => cells[0] === nodeId);
      assert.deepEqual(row?.slice(0, 4), [nodeId, 'stopped', `${address.slice(0, 8)}...${address.slice(-6)}`, 'testnet']);

      await Promise.all([page.waitForNavigation(), page.click('#explorerBackBtn')]);
      assert.equal(pageName(page.url()), '/index.html');
      await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
      assert.equal(await page.$eval('#dashboard', (d) => d.style.display), 'none');
      await intoDashboard(page, pages.url);
    }
    assert.deepEqual(ui.errors, []);
  });

  test('the forwarding page replaces itself with the explorer and leaves no history entry', async () => {
    const { page } = ui;
    await page.goto(new URL('index.html', pages.url).href);
    await page.goto(new URL('nodexplorer.html', pages.url).href);
    await page.waitForURL((url) => url.pathname.endsWith('/nodeexplorer.html'));
    await page.waitForFunction(() => document.getElementById('explorerListingNote')?.textContent !== 'Live listing');
    await page.goBack();
    assert.equal(pageName(page.url()), '/index.html');
  });

  test('the explorer, wide and narrow, for a look', async () => {
    const { page } = ui;
    await page.evaluate((nodes) => pageStore.setItem('public_nodes', JSON.stringify(nodes)), SEEDED);
    await openExplorer(page, pages.url);
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: path.join(screenshotDir, `explorer-${width}x${height}.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    const overflowing = await page.$$eval('.explorer-main > *, #nodeTableScroll', (els) => els.filter((e) => e.scrollWidth > e.clientWidth + 1 && !e.querySelector('#tokenTable')).map((e) => e.className));
    assert.deepEqual(overflowing, []);
  });
});
