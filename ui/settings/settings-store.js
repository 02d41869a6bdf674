// The participant's settings in the page store: the profile and the
// preferences under "settings", and an API endpoint per network. What a
// typed API endpoint must be to be taken.
import { normalizeApiBase } from '../webapi/ledger-text.js';
import { storage, writeJson } from '../core/store.js';

export const PROFILE_FIELDS = Object.freeze(['username', 'email', 'avatar', 'bio', 'social', 'interests']);

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const defaults = () => ({ profile: {}, preferences: { notifications: true, theme: 'dark' } });

// The stored record; absent, not JSON or not a record, it reads as the
// defaults. Its profile holds texts only and its notifications flag is a boolean.
export function readSettings() {
  let stored;
  try {
    stored = JSON.parse(storage.get('settings') ?? 'null');
  } catch {
    stored = null;
  }
  if (!isRecord(stored)) return defaults();
  const profile = {};
  for (const [name, value] of Object.entries(isRecord(stored.profile) ? stored.profile : {})) {
    if (typeof value === 'string') profile[name] = value;
  }
  const preferences = { ...defaults().preferences, ...(isRecord(stored.preferences) ? stored.preferences : {}) };
  if (typeof preferences.notifications !== 'boolean') preferences.notifications = true;
  return { ...stored, profile, preferences };
}

export function writeSettings(settings) {
  writeJson('settings', settings);
}

// A typed API endpoint, as stored: blanks and trailing "/" removed. Answers
// { value } or { error } with the message for the participant.
export function checkApiEndpoint(typed) {
  const value = normalizeApiBase(typed);
  if (value === '') return { error: 'Enter a valid API URL' };
  let url;
  try {
    url = new URL(value);
  } catch {
    url = null;
  }
  if (!url || (url.protocol !== 'https:' && url.protocol !== 'http:') || url.hostname === '') {
    return { error: 'The API endpoint must be a full http:// or https:// address' };
  }
  return { value };
}

export const endpointKey = (network) => `api_base::${network || 'testnet'}`;
