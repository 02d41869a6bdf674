// The node's status line: what runs and how fresh its contact with the network is.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { nodeContactText } from '../../../ui/view/node-contact.js';

test('the status line says what is true and how fresh it is', () => {
  const now = new Date(2026, 11, 16, 14, 30, 0).getTime();
  const since = new Date(2026, 11, 16, 14, 5, 0).getTime();
  const at = since;
  const sinceText = new Date(at).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
  const running = { running: true, paused: false, networkUsed: true };
  const cases = [
    [{ running: false, paused: false, networkUsed: true, ackAt: now }, 'Not running'],
    [{ ...running, paused: true, ackAt: now }, 'Paused'],
    [{ ...running, networkUsed: false }, 'Not reporting to a network'],
    [{ ...running }, 'Contacting the network'],
    [{ ...running, ackAt: now - 12000 }, 'In touch with the network: last heartbeat acknowledged 10 s ago'],
    [{ ...running, ackAt: now - 4999 }, 'In touch with the network: last heartbeat acknowledged 0 s ago'],
    [{ ...running, ackAt: now - 59999 }, 'In touch with the network: last heartbeat acknowledged 55 s ago'],
    [{ ...running, ackAt: now - 150000 }, 'In touch with the network: last heartbeat acknowledged 2 min ago'],
    [{ ...running, ackAt: now - 12000, offlineSince: since }, `Offline: network unreachable since ${sinceText}, retrying`],
  ];
  for (const [node, text] of cases) assert.equal(nodeContactText(node, now), text, JSON.stringify(node));
});
