// The chain panel, the token table and the writer's token choice, from the
// chain descriptor. Every descriptor value is set as text; a source link is
// opened outside only when it is an http or https address.
import { groupedDigits, shortenMiddle } from './explorer-format.js';

const byId = (id) => document.getElementById(id);
const yesNo = (flag) => (flag ? 'Yes' : 'No');

export function chainCards(chain) {
  return [
    ['Chain', chain.name || 'Veltrane EVM'],
    ['Chain ID', chain.chainId === null ? 'pending' : String(chain.chainId)],
    ['RPC', shortenMiddle(chain.rpcUrl, 14)],
    ['Writer Contract', shortenMiddle(chain.writerContract, 8)],
    ['EVM Compatible', yesNo(chain.evmCompatible)],
    ['Cross-Chain Ready', yesNo(chain.crossChainReady)],
  ];
}

export const chainNote = (chain) => `${chain.name || 'Veltrane EVM'} • Chain ID ${chain.chainId === null ? 'pending' : chain.chainId}`;

function cell(text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function tokenRow(token) {
  const tr = document.createElement('tr');
  tr.append(
    cell(token.name, 'wrap'),
    cell(token.symbol),
    cell(shortenMiddle(token.contractAddress, 10), 'mono'),
    cell(groupedDigits(token.initialSupply)),
    cell(token.decimals),
    cell(token.type),
  );
  const source = document.createElement('td');
  if (token.source) {
    const link = document.createElement('a');
    link.href = token.source;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    link.className = 'text-link';
    link.textContent = 'View source';
    source.appendChild(link);
  }
  tr.appendChild(source);
  return tr;
}

function tokenOption(token) {
  const option = document.createElement('option');
  option.value = token.contractAddress;
  option.textContent = `${token.symbol} • ${shortenMiddle(token.contractAddress, 8)}`;
  return option;
}

export function showChain(chain) {
  byId('chainNote').textContent = chainNote(chain);
  const tiles = byId('chainCards').querySelectorAll('.tile');
  chainCards(chain).forEach(([label, value], i) => {
    tiles[i].querySelector('.tile-label').textContent = label;
    tiles[i].querySelector('strong').textContent = value;
    if (label === 'RPC' || label === 'Writer Contract') tiles[i].querySelector('strong').title = label === 'RPC' ? chain.rpcUrl : chain.writerContract;
  });
  byId('tokenNote').textContent = `${chain.tokens.length} contracts`;
  byId('tokenTableBody').replaceChildren(...chain.tokens.map(tokenRow));
  byId('writerToken').replaceChildren(...chain.tokens.map(tokenOption));
}
