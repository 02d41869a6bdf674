// A real local Ethereum node for the explorer's contract writer: anvil (from
// the npm package @foundry-rs/anvil) on a free loopback port, with the test
// contracts compiled by solc (npm) and deployed from its first account:
// the writer at nonce 0, the four tokens at nonces 1 to 4, the call probe at
// nonce 5.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import solc from 'solc';

import { encodeArgs } from './abi.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

export const CHAIN_ID = 33601;
export const SOURCES = ['VeltraneWriter.sol', 'VeltraneToken.sol', 'CallProbe.sol'];

// The four tokens in deployment order, as the chain descriptor lists them.
export const TOKENS = [
  { name: 'Velt Token', symbol: 'VELT', initialSupply: 100000000000n },
  { name: 'Velt Storage Token', symbol: 'VST', initialSupply: 10000000000n },
  { name: 'Velt Compute Credit', symbol: 'VCC', initialSupply: 10000000000n },
  { name: 'VeltNet Credit', symbol: 'VNC', initialSupply: 10000000000n },
];

// The anvil binary of this platform's package (the npm package's wrapper
// only starts it).
export function anvilBinary() {
  const arch = { x64: 'amd64', arm64: 'arm64' }[process.arch];
  const manifest = require.resolve(`@foundry-rs/anvil-${process.platform}-${arch}/package.json`);
  return path.join(path.dirname(manifest), 'bin', process.platform === 'win32' ? 'anvil.exe' : 'anvil');
}

// { name: { bytecode, selectors: { signature: 8 hex digits } } } for every
// contract of the test sources; compiler errors throw.
export function compileContracts() {
  const sources = Object.fromEntries(SOURCES.map((file) => [file, { content: fs.readFileSync(path.join(here, file), 'utf8') }]));
  const input = {
    language: 'Solidity',
    sources,
    settings: { optimizer: { enabled: true, runs: 200 }, outputSelection: { '*': { '*': ['evm.bytecode.object', 'evm.methodIdentifiers'] } } },
  };
  const output = JSON.parse(solc.compile(JSON.stringify(input)));
  const errors = (output.errors ?? []).filter((e) => e.severity === 'error');
  if (errors.length) throw new Error(`solc: ${errors.map((e) => e.formattedMessage).join('\n')}`);
  const contracts = {};
  for (const file of SOURCES) {
    for (const [name, contract] of Object.entries(output.contracts[file])) {
      contracts[name] = { bytecode: contract.evm.bytecode.object, selectors: contract.evm.methodIdentifiers };
    }
  }
  return contracts;
}

export async function rpc(url, method, params = []) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method, params }),
  });
  const answer = await res.json();
  if (answer.error) throw new Error(`${method}: ${answer.error.message}`);
  return answer.result;
}

// The mined receipt of a transaction; a failed one throws.
export async function receiptOf(url, hash) {
  for (;;) {
    const receipt = await rpc(url, 'eth_getTransactionReceipt', [hash]);
    if (receipt) {
      if (receipt.status !== '0x1') throw new Error(`transaction ${hash} failed`);
      return receipt;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function deploy(url, from, bytecode, args = '') {
  const hash = await rpc(url, 'eth_sendTransaction', [{ from, data: `0x${bytecode}${args}` }]);
  return (await receiptOf(url, hash)).contractAddress;
}

// Starts anvil and deploys the contracts. Answers the node's address, its
// accounts, the deployed addresses and the compiled contracts' selectors.
export async function startEvmNode() {
  const contracts = compileContracts();
  const child = spawn(anvilBinary(), ['--host', '127.0.0.1', '--port', '0', '--chain-id', String(CHAIN_ID), '--color', 'never'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => { stderr += d; });
  const lines = readline.createInterface({ input: child.stdout });
  const listening = new Promise((resolve) => {
    lines.on('line', (line) => {
      const match = /^Listening on (127\.0\.0\.1:\d+)/.exec(line);
      if (match) resolve(`http://${match[1]}`);
    });
  });
  const url = await Promise.race([
    listening,
    once(child, 'exit').then(([code]) => { throw new Error(`anvil exited with ${code}: ${stderr}`); }),
  ]);

  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const exited = once(child, 'exit');
    child.kill('SIGTERM');
    await exited;
  };
  try {
    const accounts = await rpc(url, 'eth_accounts');
    const [deployer] = accounts;
    const writer = await deploy(url, deployer, contracts.VeltraneWriter.bytecode);
    const tokens = [];
    for (const token of TOKENS) {
      const args = encodeArgs(['string', 'string', 'uint256', 'address'], [token.name, token.symbol, token.initialSupply, writer]);
      tokens.push({ ...token, address: await deploy(url, deployer, contracts.VeltraneToken.bytecode, args) });
    }
    const probe = await deploy(url, deployer, contracts.CallProbe.bytecode);
    return {
      url,
      child,
      accounts,
      writer,
      tokens,
      probe,
      selectors: Object.fromEntries(Object.entries(contracts).map(([name, c]) => [name, c.selectors])),
      rpc: (method, params) => rpc(url, method, params),
      // A read-only call of a getter by its signature, with arguments as encoded words.
      call: (to, selector, args = '') => rpc(url, 'eth_call', [{ to, data: `0x${selector}${args}` }, 'latest']),
      stop,
    };
  } catch (err) {
    await stop();
    throw err;
  }
}
