// Hook points: named places where one module runs the code other modules
// added to it (a target of the render pass, a step of the dashboard's
// opening, a network switch). Listeners run in the order they were added; a
// listener that fails is reported and the others still run. A listener that
// keeps failing (a render target, every five seconds) is reported once, and
// again only after it has succeeded in between.
import { reportUiError } from './report.js';

const points = new Map(); // name → [{ listener, failing }]

export function addHook(name, listener) {
  if (typeof listener !== 'function') throw new TypeError(`Hook ${name}: the listener is not a function`);
  if (!points.has(name)) points.set(name, []);
  points.get(name).push({ listener, failing: false });
}

// A copy: a listener that adds another to the same point does not run it in this round.
function listenersOf(name) {
  return [...(points.get(name) ?? [])];
}

// The one error path of every hook point.
function report(name, err) {
  reportUiError(`Hook ${name}`, err);
  return Promise.resolve();
}

function failed(name, entry, err) {
  if (entry.failing) return Promise.resolve();
  entry.failing = true;
  return report(name, err);
}

// Runs the listeners now, one after another, for points whose owner needs
// their work done before it goes on (the render pass). The answer settles
// once the failures, if any, are reported.
export function runHook(name, ...args) {
  const reports = [];
  for (const entry of listenersOf(name)) {
    try {
      entry.listener(...args);
      entry.failing = false;
    } catch (err) {
      reports.push(failed(name, entry, err));
    }
  }
  return Promise.all(reports);
}

// Starts each listener in a promise of its own, after the caller's current
// work; settles once every listener has finished or been reported.
export function runHookAsync(name, ...args) {
  return Promise.all(
    listenersOf(name).map((entry) =>
      Promise.resolve()
        .then(() => entry.listener(...args))
        .then(
          () => { entry.failing = false; },
          (err) => failed(name, entry, err),
        ),
    ),
  );
}
