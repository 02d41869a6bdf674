// Work that needs the page's markup: run once the document's content is
// loaded, or at once when it already is.
export function whenContentLoaded(work) {
  if (typeof document === 'undefined') return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', work, { once: true });
  else work();
}
