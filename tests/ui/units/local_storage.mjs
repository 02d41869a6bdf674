// A page store for page modules run under Node: the same interface as the
// browser's localStorage, kept in memory.
class MemoryStorage {
  #items = new Map();
  getItem(key) { return this.#items.has(String(key)) ? this.#items.get(String(key)) : null; }
  setItem(key, value) { this.#items.set(String(key), String(value)); }
  removeItem(key) { this.#items.delete(String(key)); }
  clear() { this.#items.clear(); }
  get length() { return this.#items.size; }
}
globalThis.localStorage = new MemoryStorage();
