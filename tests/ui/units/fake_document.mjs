// A document for page modules run under Node: enough for toasts and the error
// report. Every element appended to the body is kept, to be looked at.
export const appended = [];

function fakeElement(tagName) {
  const attributes = new Map();
  return {
    tagName,
    id: '',
    className: '',
    textContent: '',
    style: {},
    children: [],
    appendChild(child) {
      this.children.push(child);
      return child;
    },
    setAttribute(name, value) { attributes.set(name, String(value)); },
    getAttribute(name) { return attributes.has(name) ? attributes.get(name) : null; },
    remove() {},
  };
}

// Every element under the body, depth first.
function* everything(list = appended) {
  for (const el of list) {
    yield el;
    yield* everything(el.children ?? []);
  }
}

globalThis.document = {
  body: { appendChild: (el) => appended.push(el) },
  createElement: fakeElement,
  querySelectorAll: () => [],
  getElementById: (id) => [...everything()].find((el) => el.id === id) ?? null,
};

// The toast elements shown so far, wherever they were put.
export const toastElements = () => [...everything()].filter((el) => el.className.split(' ')[0] === 'toast');

// The toasts shown so far, as { text, type }.
export const toastsShown = () => toastElements().map((el) => ({ text: el.textContent, type: el.className.slice(6) }));
