// The node explorer's pure parts: the writer's call data and payload, the
// shortening rules, the trend graphics and the node listing.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { writerCallData, writerPayload } from '../../../ui/explorer/contract-writer.js';
import { shortenMiddle, shortNodeId, shortWallet } from '../../../ui/explorer/explorer-format.js';
import { listingNote, nodeSnapshot, nodeTotals, nodeTrends, summaryCards, visibleNodes } from '../../../ui/explorer/node-listing.js';
import { trendPaths, trendSeries } from '../../../ui/explorer/trend-graphic.js';

const TOKEN = '0xe7f1725E7734CE288F8367e1Bb143E90bb3F0512';
const TO = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const word = (hex) => hex.toLowerCase().padStart(64, '0');
const UINT256_MAX = ((1n << 256n) - 1n).toString();

test('mint call data: prefix 9cff1ade, token, recipient, amount as whole words; amounts from 0 to the largest uint256', () => {
  const cases = [
    ['0', word('0')],
    ['', word('0')],
    ['1.9', word('1')],
    [' 42 ', word('2a')],
    ['.5', word('0')],
    [UINT256_MAX, 'f'.repeat(64)],
  ];
  const head = `0x9cff1ade${word(TOKEN.slice(2))}${word(TO.slice(2))}`;
  for (const [amount, amountWord] of cases) {
    const data = writerCallData({ action: 'mint', token: TOKEN, recipient: TO, amount });
    assert.deepEqual(data, { value: head + amountWord }, `amount ${JSON.stringify(amount)}`);
  }
  // Addresses without "0x" encode the same.
  assert.equal(writerCallData({ action: 'mint', token: TOKEN.slice(2), recipient: TO.slice(2).toUpperCase(), amount: '0' }).value, head + word('0'));
});

test('execute call data: prefix a5f7c148, target, value, offset 96, byte length, data padded to whole words and never less than one', () => {
  const TARGET = '0x5fc8d32690cc91d4c39d9d3abcbd16989f875707';
  const head = (value) => `0xa5f7c148${word(TARGET.slice(2))}${word(value)}${word('60')}`;
  const cases = [
    ['', '', head('0') + word('0') + '0'.repeat(64)],
    ['7', '0x', head('7') + word('0') + '0'.repeat(64)],
    ['0', '0xDEADBEEF', head('0') + word('4') + 'deadbeef'.padEnd(64, '0')],
    ['0', `0x${'ab'.repeat(32)}`, head('0') + word('20') + 'ab'.repeat(32)],
    ['0', `0x${'cd'.repeat(33)}`, head('0') + word('21') + 'cd'.repeat(33).padEnd(128, '0')],
  ];
  for (const [amount, calldata, wanted] of cases) {
    const data = writerCallData({ action: 'execute', recipient: TARGET, amount, calldata });
    assert.deepEqual(data, { value: wanted }, `value ${JSON.stringify(amount)}, data ${JSON.stringify(calldata)}`);
    assert.equal((data.value.length - 2) % 64, 8, 'four bytes and whole words');
  }
});

test('a wrong field is refused with a message, and nothing is encoded', () => {
  const mint = (fields) => ({ action: 'mint', token: TOKEN, recipient: TO, amount: '1', ...fields });
  const execute = (fields) => ({ action: 'execute', recipient: TO, amount: '0', calldata: '0x', ...fields });
  const cases = [
    [mint({ recipient: '' }), /^Recipient must be a 20-byte hex address/],
    [mint({ recipient: TO.slice(0, -1) }), /^Recipient must be a 20-byte hex address/],
    [mint({ recipient: `${TO}00` }), /^Recipient must be a 20-byte hex address/],
    [mint({ recipient: `0x${'g'.repeat(40)}` }), /^Recipient must be a 20-byte hex address/],
    [mint({ token: 'VELT' }), /^Token contract must be a 20-byte hex address/],
    [mint({ amount: '-1' }), /^Token amount must be a non-negative whole number/],
    [mint({ amount: '1e3' }), /^Token amount must be a non-negative whole number/],
    [mint({ amount: '0x10' }), /^Token amount must be a non-negative whole number/],
    [mint({ amount: '.' }), /^Token amount must be a non-negative whole number/],
    [mint({ amount: (1n << 256n).toString() }), /^Token amount is larger than the largest uint256/],
    [execute({ recipient: 'not an address' }), /^Target address must be a 20-byte hex address/],
    [execute({ amount: '-0.5' }), /^Native value must be a non-negative whole number/],
    [execute({ calldata: '0xabc' }), /^Calldata must have an even number of hex digits/],
    [execute({ calldata: 'abc' }), /^Calldata must have an even number of hex digits/],
    [execute({ calldata: '0x12zz' }), /^Calldata must be hex digits/],
    [execute({ calldata: '<script>' }), /^Calldata must be hex digits/],
  ];
  for (const [fields, message] of cases) {
    const data = writerCallData(fields);
    assert.equal(data.value, undefined, JSON.stringify(fields));
    assert.match(data.error, message, JSON.stringify(fields));
    assert.match(writerPayload({ chainId: 1, rpcUrl: 'x', writerContract: 'y' }, fields).error, message);
  }
});

test('the prepared payload: the fields as typed, "0" and "0x" for an empty value and data, mint by default', () => {
  const chain = { chainId: 33601, rpcUrl: 'https://api.veltrane.network/api/evm', writerContract: '0x5FbDB2315678afecb367f032d93F642f64180aa3' };
  const note = 'Prepared by Veltrane explorer writer interface. Submit with an EVM wallet or backend relayer.';
  const cases = [
    [{ token: TOKEN, recipient: TO, amount: '1.9' }, 'mint', { token: TOKEN, to: TO, amount: '1.9' }],
    [{ action: 'execute', recipient: TO, amount: '', calldata: '' }, 'execute', { target: TO, value: '0', data: '0x' }],
    [{ action: 'execute', recipient: TO, amount: '5', calldata: '0xabcd' }, 'execute', { target: TO, value: '5', data: '0xabcd' }],
  ];
  for (const [fields, action, params] of cases) {
    const { value } = writerPayload(chain, fields);
    assert.deepEqual(value, { chainId: 33601, rpcUrl: chain.rpcUrl, writerContract: chain.writerContract, action, params, note });
    assert.deepEqual(Object.keys(value), ['chainId', 'rpcUrl', 'writerContract', 'action', 'params', 'note']);
  }
});

test('shortening: k + "..." + k past 2k characters, "Pending" for nothing; wallets whole up to 16 characters, node ids up to 17', () => {
  const cases = [
    [shortenMiddle('', 8), 'Pending'],
    [shortenMiddle(undefined, 8), 'Pending'],
    [shortenMiddle('a'.repeat(16), 8), 'a'.repeat(16)],
    [shortenMiddle('0123456789abcdefX', 8), '01234567...9abcdefX'],
    [shortenMiddle('https://api.veltrane.network/api/evm', 14), 'https://api.ve...etwork/api/evm'],
    [shortWallet(''), 'Not connected'],
    [shortWallet(null), 'Not connected'],
    [shortWallet('0123456789abcdef'), '0123456789abcdef'],
    [shortWallet('0123456789abcdefg'), '01234567...bcdefg'],
    [shortNodeId(''), 'Unknown Node'],
    [shortNodeId(7), 'Unknown Node'],
    [shortNodeId('node_3f2a9c1b7d4e'), 'node_3f2a9c1b7d4e'],
    [shortNodeId('node_3f2a9c1b7d4e0'), 'node_3f2...b7d4e0'],
    [shortNodeId('x'.repeat(400)), 'xxxxxxxx...xxxxxx'],
  ];
  for (const [actual, wanted] of cases) assert.equal(actual, wanted);
});

test('trend series: ten points of base + sin((i + 1) × 0.75) × variance + i × total / 18, never below 0', () => {
  const series = trendSeries(0, 2, 1);
  assert.equal(series.length, 10);
  const wanted = [0.6816, 1.1086, 1.0003, 0.4745, 0, 0, 0, 0.4984, 1.3389, 1.938];
  // Points 4 to 6 swing below zero and are clamped; the others follow the formula.
  wanted.forEach((w, i) => assert.ok(Math.abs(series[i] - w) < 1e-3, `point ${i}: ${series[i]} is not ${w}`));
  assert.ok(trendSeries(-5, 0, 1).every((p) => p === 0));
});

test('trend paths: the top is at least 1 and the bottom at most 0; the area closes along the floor of the 300 × 118 box', () => {
  const cases = [
    [[0, 0, 0], 'M0 118 L150 118 L300 118'],
    [[0.5, 0.5], 'M0 59 L300 59'],
    [[0, 2, 4], 'M0 118 L150 59 L300 0'],
    [[3], 'M0 0'],
  ];
  for (const [series, line] of cases) {
    const paths = trendPaths(series);
    assert.equal(paths.line, line, JSON.stringify(series));
    const lastX = series.length > 1 ? 300 : 0;
    assert.equal(paths.area, `${line} L${lastX} 118 L0 118 Z`);
  }
});

const NODES = [
  { nodeId: 'node_alpha00001', address: '0xAbCdEf0000000000000000000000000000000001', status: 'running', network: 'testnet', storage: 50, stake: 10, uptime: 2, peers: 4, blocks: 10, claimable: 0.25, veltclick: true },
  { nodeId: 'node_beta000002', address: 'vtn_feedface', status: 'paused', network: 'mainnet', storage: 20, stake: 5, uptime: 1, peers: 2, blocks: 5, claimable: 0.75 },
  { nodeId: 'NODE_GAMMA00003', address: '', status: 'stopped', storage: '30', stake: null, blocks: 1 },
  'not a record',
  null,
];

test('the listing keeps what the search (id, address, status, any case) and the network keep; records are read by type', () => {
  const { records, damaged } = nodeSnapshot(JSON.stringify(NODES));
  assert.equal(damaged, false);
  assert.equal(records.length, 3);
  assert.deepEqual([records[2].network, records[2].storage, records[2].stake], ['testnet', 0, 0]);
  const ids = (search, network) => visibleNodes(records, { search, network }).map((r) => r.nodeId);
  const cases = [
    ['', 'all', ['node_alpha00001', 'node_beta000002', 'NODE_GAMMA00003']],
    ['paus', 'all', ['node_beta000002']],
    ['abcdef', 'all', ['node_alpha00001']],
    ['FEEDFACE', 'all', ['node_beta000002']],
    ['gamma', 'all', ['NODE_GAMMA00003']],
    ['', 'testnet', ['node_alpha00001', 'NODE_GAMMA00003']],
    ['', 'mainnet', ['node_beta000002']],
    ['run', 'mainnet', []],
  ];
  for (const [search, network, wanted] of cases) assert.deepEqual(ids(search, network), wanted, `${search} on ${network}`);
  for (const text of ['{', '{"nodeId":"x"}', '"text"']) assert.deepEqual(nodeSnapshot(text), { records: [], damaged: true }, text);
  assert.deepEqual(nodeSnapshot(null), { records: [], damaged: false });
});

test('totals and cards: one node with 10 blocks finalizes 9; no nodes wait with TPS 1; trends start from their bases', () => {
  const one = nodeSnapshot(JSON.stringify([NODES[0]])).records;
  const t = nodeTotals(one);
  assert.deepEqual(summaryCards(t), [
    ['Best Block', (10).toLocaleString()], ['Finalized Block', (9).toLocaleString()], ['Average Time', '12s'],
    ['Last Block', 'active now'], ['TPS', '1'], ['Total Stake', '10.00 VELT'],
  ]);
  assert.equal(nodeTrends(t).tasks.series[0], Math.max(0, 1 + Math.sin(0.75) * 1.8));

  const none = nodeTotals([]);
  assert.deepEqual(summaryCards(none).map(([, v]) => v), ['0', '0', '0s', 'waiting', '1', '0.00 VELT']);
  const trends = nodeTrends(none);
  assert.deepEqual(trends.live.series, trendSeries(0, 2, 1));
  assert.deepEqual([trends.live.value, trends.tasks.value, trends.rewards.value], ['0 online now', '2 task nodes', '0.000000 VELT']);
  assert.deepEqual([listingNote(0), listingNote(1), listingNote(2)], ['0 visible nodes', '1 visible node', '2 visible nodes']);
});
