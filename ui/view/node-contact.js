// What the node's status line says beside Running or Stopped: how its
// contact with the network stands and how fresh that is.
const clock = (time) => new Date(time).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

// Seconds in steps of five, rounded down (what changes on screen every
// second costs a repaint every second); minutes rounded down.
function ago(ms) {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds - (seconds % 5)} s ago`;
  const minutes = Math.floor(seconds / 60);
  return `${minutes} min ago`;
}

// `node`: { running, paused, networkUsed, reporting, ackAt, offlineSince } at
// `now`; `reporting` false: no open page runs the node's engine.
export function nodeContactText({ running, paused, networkUsed, reporting = true, ackAt, offlineSince }, now = Date.now()) {
  if (!running) return 'Not running';
  if (paused) return 'Paused';
  if (!networkUsed) return 'Not reporting to a network';
  if (!reporting) return 'Running — not reporting: no page open';
  if (typeof offlineSince === 'number') return `Offline: network unreachable since ${clock(offlineSince)}, retrying`;
  if (typeof ackAt === 'number') return `In touch with the network: last heartbeat acknowledged ${ago(now - ackAt)}`;
  return 'Contacting the network';
}
