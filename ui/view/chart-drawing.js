// When a chart is drawn: at once when its data changed and it can be seen;
// one changed while its tab or the window is hidden is drawn once when it
// shows again. Its data is kept up to date either way.
import { registerFeature } from '../core/features.js';

const pending = new Set();

const seen = (chart) => document.visibilityState === 'visible' && chart.canvas?.offsetParent != null;

export function drawWhenSeen(chart) {
  if (!seen(chart)) {
    pending.add(chart);
    return;
  }
  pending.delete(chart);
  chart.update('none');
}

// A chart about to be destroyed is not drawn later.
export function forgetChart(chart) {
  if (chart) pending.delete(chart);
}

function drawPending() {
  for (const chart of [...pending]) drawWhenSeen(chart);
}

document.addEventListener('visibilitychange', drawPending);

registerFeature({ hooks: { 'tab:shown': drawPending } });
