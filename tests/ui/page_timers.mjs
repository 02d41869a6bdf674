// An init script, run before the page's own scripts, that keeps count of the
// page's live interval timers: window.__liveIntervals() counts them all,
// window.__liveIntervals(ms) those of one period.
//   await context.addInitScript(countIntervals);
export function countIntervals() {
  const live = new Map(); // id -> period
  const setInterval = window.setInterval.bind(window);
  const clearInterval = window.clearInterval.bind(window);
  window.setInterval = (fn, ms, ...rest) => {
    const id = setInterval(fn, ms, ...rest);
    live.set(id, ms);
    return id;
  };
  window.clearInterval = (id) => {
    live.delete(id);
    clearInterval(id);
  };
  window.__liveIntervals = (ms) => (ms === undefined ? live.size : [...live.values()].filter((v) => v === ms).length);
}
