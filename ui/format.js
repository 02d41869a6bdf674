// How numbers are shown.

export const fixed2 = (n) => Number(n || 0).toFixed(2);
export const fixed6 = (n) => Number(n || 0).toFixed(6);

// "abcdef...wxyz": the first 6 and last 4 characters.
export function shortAddress(address) {
  if (!address) return 'Not connected';
  return address.length > 10 ? `${address.slice(0, 6)}...${address.slice(-4)}` : address;
}

export function formatBytes(bytes) {
  const value = Number(bytes) || 0;
  if (value < 1024) return `${value} B`;
  const units = ['KB', 'MB', 'GB', 'TB', 'PB'];
  let scaled = value;
  let unit = -1;
  while (scaled >= 1024 && unit < units.length - 1) {
    scaled /= 1024;
    unit += 1;
  }
  return `${scaled.toFixed(scaled >= 100 ? 0 : scaled >= 10 ? 1 : 2)} ${units[unit]}`;
}

export function localTime(date = new Date()) {
  return date.toLocaleTimeString();
}
