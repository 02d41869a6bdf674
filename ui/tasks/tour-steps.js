// The guided tour's ten steps and where its card goes beside each target.
export const TOUR_STEPS = Object.freeze([
  {
    title: 'Navigation Sidebar', tab: 'overview', target: '#appSidebar', placement: 'right',
    text: 'This sidepanel is your control center. It stays open by default and lets users move quickly between Dashboard, Wallet, Node, Tasks, Referral, and Settings.',
  },
  {
    title: 'Dashboard Metrics', tab: 'overview', target: '#overviewStatsCard', placement: 'bottom',
    text: 'Dashboard shows the live health of the desktop node: status, wallet balance, storage, runtime, peers, blocks, and overall network footprint.',
  },
  {
    title: 'Reward and Activity View', tab: 'overview', target: '#nodeActivityCard', placement: 'left',
    text: 'These cards help users see claimable rewards and the node activity graph, so they understand whether the node is actually doing work.',
  },
  {
    title: 'Wallet Controls', tab: 'wallet', target: '#walletActionsCard', placement: 'left',
    text: 'Wallet is where users claim rewards, request faucet funds on testnet, export backups, restore accounts, and change their PIN.',
  },
  {
    title: 'Send VELT', tab: 'wallet', target: '#sendVeltCard', placement: 'top',
    text: 'Use this section to send VELT directly. Users can type the recipient, amount, and press Enter or click Send.',
  },
  {
    title: 'Storage Node Controls', tab: 'node', target: '#nodeStorageCard', placement: 'right',
    text: 'This is the main storage node card. Users allocate storage, add stake, open their storage folder, sync the index, and start or stop the storage node here.',
  },
  {
    title: 'Runtime Log', tab: 'node', target: '#nodeRuntimeCard', placement: 'left',
    text: 'The runtime log gives a live feed of node actions, sync attempts, task runs, and errors so users can understand what the desktop software is doing.',
  },
  {
    title: 'Tasks and Education', tab: 'tasks', target: '#tasksListCard', placement: 'right',
    text: 'Tasks are where users complete social and educational actions, open resource links, and unlock more engagement rewards for the ecosystem.',
  },
  {
    title: 'Referral Activation', tab: 'referral', target: '#referralActivationCard', placement: 'right',
    text: 'Referral helps users activate a code, unlock referral rewards, and onboard more node runners into the network.',
  },
  {
    title: 'Help and Guide', tab: 'settings', target: '#guideHelpCard', placement: 'left',
    text: 'Users can always come back here later to reopen this software guide or jump into the node explorer without restarting the app.',
  },
].map((step) => Object.freeze(step)));

export const LAST_STEP = TOUR_STEPS.length - 1;
export const FINISHED_STEP = TOUR_STEPS.length;

const CARD_MARGIN = 18;
const EDGE = 16;

// The card's top-left corner. `target` is the target's box in the window
// (left, top, right, bottom, width, height), or null to centre the card;
// `card` its width and height, `view` the window's. The card stays 16 px
// inside the window; a card larger than the window keeps its top-left edge.
export function placeCard(target, card, placement, view) {
  let left = (view.width - card.width) / 2;
  let top = (view.height - card.height) / 2;
  if (target) {
    const middle = target.top + target.height / 2 - card.height / 2;
    const centred = target.left + target.width / 2 - card.width / 2;
    if (placement === 'right') {
      left = target.right + CARD_MARGIN;
      top = middle;
    } else if (placement === 'left') {
      left = target.left - card.width - CARD_MARGIN;
      top = middle;
    } else if (placement === 'top') {
      left = centred;
      top = target.top - card.height - CARD_MARGIN;
    } else {
      left = centred;
      top = target.bottom + CARD_MARGIN;
    }
  }
  const clamp = (value, room) => Math.max(EDGE, Math.min(value, room - EDGE));
  return { left: clamp(left, view.width - card.width), top: clamp(top, view.height - card.height) };
}

const SIDES = ['right', 'left', 'top', 'bottom'];
const OPPOSITE = { right: 'left', left: 'right', top: 'bottom', bottom: 'top' };

// Whether the card at `at` covers any of the target.
function covers(at, card, target) {
  return at.left < target.right && at.left + card.width > target.left && at.top < target.bottom && at.top + card.height > target.top;
}

// The card beside its target, never over it: the step's own side, then the
// opposite one, then the other two (each clamped into the window); when no
// side leaves the target free, centred, the target outlined by the
// spotlight. Without a target, centred. Answers the corner and the placement
// recorded on the card, which decides where its arrow is drawn.
export function placeCardBeside(target, card, placement, view) {
  if (!target) return { ...placeCard(null, card, placement, view), placement: 'center' };
  const preferred = SIDES.includes(placement) ? placement : 'bottom';
  const order = [preferred, OPPOSITE[preferred], ...SIDES.filter((s) => s !== preferred && s !== OPPOSITE[preferred])];
  for (const side of order) {
    const at = placeCard(target, card, side, view);
    if (!covers(at, card, target)) return { ...at, placement: side };
  }
  return { ...placeCard(null, card, preferred, view), placement: 'center' };
}

// The stored step as a step to show: 0 when unset or not a whole number in range.
export function readStep(text) {
  const step = Number(text);
  return Number.isInteger(step) && step >= 0 && step <= FINISHED_STEP ? step : 0;
}
