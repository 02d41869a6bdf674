// The node's runtime log panel: "[{local time}] {message}" lines, newest
// last, the newest 1000 kept, each set as text.
import { registerFeature } from '../core/features.js';
import { localTime } from '../core/format.js';

const LOG_LINES_KEPT = 1000;

// One line at the end of the runtime log panel, as text; past the newest
// 1000 lines the oldest go.
export function appendLogLine(line) {
  const logs = document.getElementById('logs');
  if (!logs) return;
  logs.appendChild(document.createTextNode(`\n${line}`));
  if (logs.childNodes.length > LOG_LINES_KEPT) {
    while (logs.childNodes.length > LOG_LINES_KEPT) logs.firstChild.remove();
    // The oldest line kept now opens the panel: no blank line above it.
    const first = logs.firstChild;
    if (first && first.nodeType === 3 && first.data.startsWith('\n')) first.data = first.data.slice(1);
  }
  logs.scrollTop = logs.scrollHeight;
}

export function runtimeLog(message) {
  appendLogLine(`[${localTime()}] ${message}`);
}

registerFeature({ facilities: { runtimeLog } });
