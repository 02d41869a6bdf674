// The node identity card: its wallet address, shown cut short, is copied
// whole by the card's copy button.
import { registerFeature } from './features.js';
import { copyText, toast } from './feedback.js';
import { state } from './state.js';

export async function copyNodeAddress() {
  const address = state.address;
  if (address && (await copyText(address))) toast('Wallet address copied', 'success');
  else toast('Unable to copy wallet address', 'error');
}

registerFeature({ actions: { copyNodeAddress } });
