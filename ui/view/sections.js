// Blocks opened and closed by a "More info" or section button: the block's
// hidden state toggles, and the buttons naming it say whether it is open.
// A module that fills a block the first time it opens adds a listener to the
// hook 'section:first-open', given the block's id.
import { registerFeature } from '../core/features.js';
import { runHook } from '../core/hooks.js';

const opened = new Set();

export function toggleSection(id) {
  const section = document.getElementById(id);
  if (!section) return;
  const open = section.classList.toggle('hidden') === false;
  if (open && !opened.has(id)) {
    opened.add(id);
    runHook('section:first-open', id);
  }
  for (const button of document.querySelectorAll('[onclick]')) {
    if (button.getAttribute('onclick') === `toggleSection('${id}')`) button.setAttribute('aria-expanded', String(open));
  }
}

registerFeature({ actions: { toggleSection } });
