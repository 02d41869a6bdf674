// The feature registry: each page feature module registers, from its own
// body, what it provides — actions (the names the markup's buttons call),
// facilities (other names the page publishes) and hook listeners. The entry
// module then publishes every name at once; a feature loaded after that is
// published as it registers.
import { addHook } from './hooks.js';

const provided = new Map(); // name → action or facility
const actionNames = new Set();
let published = null; // { target, declared } once published

function requireDeclared(name, declared) {
  if (!declared.has(name)) throw new Error(`Action ${name} is provided, but the action dispatcher does not declare it`);
}

export function registerFeature({ actions = {}, facilities = {}, hooks = {} } = {}) {
  const entries = [...Object.entries(actions), ...Object.entries(facilities)];
  const names = new Set();
  for (const [name] of entries) {
    if (provided.has(name) || names.has(name)) throw new Error(`The page name ${name} is provided twice`);
    names.add(name);
  }
  if (published) for (const name of Object.keys(actions)) requireDeclared(name, published.declared);
  for (const name of Object.keys(actions)) actionNames.add(name);
  for (const [name, value] of entries) {
    provided.set(name, value);
    if (published) published.target[name] = value;
  }
  for (const [name, listener] of Object.entries(hooks)) addHook(name, listener);
}

// Puts every provided name on the target (the window); each declared action
// that no feature provides gets `missing` instead.
export function publishFeatures(target, { declaredActions, missing }) {
  const declared = new Set(declaredActions);
  for (const name of actionNames) requireDeclared(name, declared);
  for (const name of declared) if (!provided.has(name)) target[name] = missing;
  for (const [name, value] of provided) target[name] = value;
  published = { target, declared };
  return target;
}
