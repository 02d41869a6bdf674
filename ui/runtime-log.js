// The node's runtime log panel: "[{local time}] {message}" lines, newest
// last, the newest 1000 kept.
import { registerFeature } from './features.js';
import { appendLogLine } from './feedback.js';
import { localTime } from './format.js';

export function runtimeLog(message) {
  appendLogLine(`[${localTime()}] ${message}`);
}

registerFeature({ facilities: { runtimeLog } });
