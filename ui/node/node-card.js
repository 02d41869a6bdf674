// The node identity card: its wallet address, shown cut short, is copied
// whole by the card's copy button.
import { registerFeature } from '../core/features.js';
import { copyText } from '../view/clipboard.js';
import { toast } from '../view/toasts.js';
import { state } from '../core/state.js';

export async function copyNodeAddress() {
  const address = state.address;
  if (address && (await copyText(address))) toast('Wallet address copied', 'success');
  else toast('Unable to copy wallet address', 'error');
}

registerFeature({ actions: { copyNodeAddress } });
