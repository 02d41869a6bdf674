// The runtime log panel keeps its newest 1000 lines, as text.
import assert from 'node:assert/strict';
import { test } from 'node:test';

// Just enough of a document for the log panel: an element holding text nodes.
function textNode(data) {
  const node = { nodeType: 3, data, parent: null, remove() { this.parent.childNodes.splice(this.parent.childNodes.indexOf(this), 1); } };
  return node;
}
const logs = {
  childNodes: [],
  scrollTop: 0,
  scrollHeight: 0,
  appendChild(node) { node.parent = this; this.childNodes.push(node); this.scrollHeight += 1; return node; },
  get firstChild() { return this.childNodes[0] ?? null; },
  get textContent() { return this.childNodes.map((n) => n.data).join(''); },
  set textContent(text) { this.childNodes = []; this.appendChild(textNode(text)); },
};
globalThis.document = { getElementById: (id) => (id === 'logs' ? logs : null), createTextNode: textNode };

const { appendLogLine } = await import('../../../ui/view/runtime-log.js');
const lines = () => logs.textContent.split('\n');

test('past 1000 lines the oldest go; the newest is last and the panel is scrolled to it', () => {
  logs.textContent = 'Node initialized...';
  for (let i = 1; i <= 999; i++) appendLogLine(`line ${i}`);
  assert.equal(lines().length, 1000);
  assert.equal(lines()[0], 'Node initialized...', 'nothing goes before the cap');

  for (let i = 1000; i <= 2500; i++) appendLogLine(`line ${i}`);
  const kept = lines();
  assert.equal(kept.length, 1000);
  assert.equal(kept[0], 'line 1501', 'the oldest kept line opens the panel, with no blank line above it');
  assert.equal(kept.at(-1), 'line 2500');
  assert.equal(logs.scrollTop, logs.scrollHeight);
});

test('a line is text: markup in a message stays text', () => {
  logs.textContent = 'Logs cleared.';
  appendLogLine('<img src=x onerror=alert(1)>');
  assert.deepEqual(lines(), ['Logs cleared.', '<img src=x onerror=alert(1)>']);
  assert.equal(logs.childNodes.every((n) => n.nodeType === 3), true);
});
