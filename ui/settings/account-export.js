// The account export file: what the page knows of one wallet, as one JSON
// document for the participant to keep.

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// A stored record by its key through `read` (text or undefined); absent, not
// JSON or not a record, it exports as an empty one.
function storedRecord(read, key) {
  const text = read(key);
  if (text === undefined || text === null) return {};
  try {
    const value = JSON.parse(text);
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

// The document's members, in the order the file lists them.
export function accountExportDocument({ state, settings, read }) {
  const address = state.address;
  return {
    address,
    balance: state.balance,
    staked: state.staked,
    storage: state.storage,
    earned: state.earned,
    claimable: state.claimable,
    tasks: storedRecord(read, `tasks::${address}`),
    profile: storedRecord(read, `profile::${address}`),
    preferences: storedRecord(read, `prefs::${address}`),
    settings,
  };
}

export const accountExportName = (address) => `veltrane-account-${address}.json`;

export const accountExportText = (document) => JSON.stringify(document, null, 2);
