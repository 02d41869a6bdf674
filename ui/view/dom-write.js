// Writes to the page that happen only when they change something: a figure
// redrawn with the value it already shows costs the window a repaint all
// the same. Every target may be missing (null), which writes nothing.

export function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

// An attribute set to `value`, or removed for null.
export function setAttribute(el, name, value) {
  if (!el) return;
  if (value === null) {
    if (el.hasAttribute(name)) el.removeAttribute(name);
  } else if (el.getAttribute(name) !== value) {
    el.setAttribute(name, value);
  }
}

export function setDisabled(el, disabled) {
  if (el && el.disabled !== disabled) el.disabled = disabled;
}

// A list's items, one per text, rebuilt only when the texts differ.
export function setListItems(list, texts) {
  if (!list) return;
  const shown = [...list.children];
  if (shown.length === texts.length && shown.every((li, i) => li.tagName === 'LI' && li.textContent === texts[i])) return;
  list.replaceChildren(...texts.map((text) => {
    const li = document.createElement('li');
    li.textContent = text;
    return li;
  }));
}
