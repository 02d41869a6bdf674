// The contract writer's three buttons. Calls go only to the chain
// descriptor's RPC endpoint, and a transaction only when the person presses
// Send with fields that pass every check; the answer is shown as text.
import { showBusy } from '../view/busy.js';
import { checkAddress, payloadText, writerAction, writerCallData, writerPayload } from './contract-writer.js';
import { rpcAccounts, rpcCall } from '../webapi/evm-rpc.js';
import { copyText } from '../view/clipboard.js';

const byId = (id) => document.getElementById(id);

let chain = null; // the loaded descriptor; without it nothing is prepared or sent

export function useChain(loaded) {
  chain = loaded;
}

export const showWriterOutput = (text) => {
  byId('writerOutput').textContent = text;
};

const formFields = () => ({
  action: byId('writerAction').value,
  token: byId('writerToken').value,
  recipient: byId('writerRecipient').value,
  amount: byId('writerAmount').value,
  calldata: byId('writerCalldata').value,
});

export async function prepareWritePayload() {
  if (!chain) return;
  const payload = writerPayload(chain, formFields());
  if (payload.error) {
    showWriterOutput(payload.error);
    return;
  }
  const text = payloadText(payload.value);
  showWriterOutput(text);
  try {
    await copyText(text);
  } catch {
    // the payload stays on show to copy by hand
  }
}

export async function detectRpcAccount() {
  const rpcUrl = chain?.rpcUrl;
  try {
    const accounts = await rpcAccounts(rpcUrl);
    showWriterOutput(payloadText({ rpcUrl, accounts }));
  } catch (err) {
    showWriterOutput(`Unable to detect local RPC account: ${err.message}`);
  }
}

async function sendTransaction(fields) {
  const data = writerCallData(fields);
  if (data.error) throw new Error(data.error);
  const writer = checkAddress(chain.writerContract, 'The writer contract');
  if (writer.error) throw new Error(writer.error);
  const [from] = await rpcAccounts(chain.rpcUrl);
  if (!from) throw new Error('NO_UNLOCKED_RPC_ACCOUNT');
  const txHash = await rpcCall(chain.rpcUrl, 'eth_sendTransaction', [{ from, to: chain.writerContract, value: '0x0', data: data.value }]);
  if (typeof txHash !== 'string') throw new Error('RPC_BAD_ANSWER');
  return { rpcUrl: chain.rpcUrl, from, writerContract: chain.writerContract, action: writerAction(fields.action), txHash };
}

export async function sendWriterTransaction() {
  if (!chain) return;
  const fields = formFields();
  const done = showBusy(byId('sendWriterBtn'), 'Sending...');
  try {
    const sent = await sendTransaction(fields);
    showWriterOutput(payloadText(sent));
  } catch (err) {
    showWriterOutput(`Writer transaction failed: ${err.message}`);
  } finally {
    done();
  }
}

export function wireWriter() {
  byId('prepareWriterBtn').addEventListener('click', prepareWritePayload);
  byId('detectRpcAccountBtn').addEventListener('click', detectRpcAccount);
  byId('sendWriterBtn').addEventListener('click', sendWriterTransaction);
}
