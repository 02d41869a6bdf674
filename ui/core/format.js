// How numbers are shown.

export const fixed2 = (n) => Number(n || 0).toFixed(2);
export const fixed6 = (n) => Number(n || 0).toFixed(6);

// A VELT amount in the page's own words (tooltips, errors beside fields),
// where no figure format is prescribed: digit groups and `decimals` places.
export const groupedVelt = (n, decimals) =>
  `${(Number(n) || 0).toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals })} VELT`;

// Whether a VELT amount shows at 6 decimals: one that reads "0.000000" is
// nothing to offer or to claim.
export const showsAtSixDecimals = (amount) => Number.isFinite(amount) && Number(amount.toFixed(6)) > 0;

// A chart axis value as people write numbers: digit grouping and up to 6
// decimals, never exponent notation.
export const axisNumber = (value) => Number(value).toLocaleString(undefined, { maximumFractionDigits: 6 });

// "abcdef...wxyz": the first 6 and last 4 characters.
export function shortAddress(address) {
  if (!address) return 'Not connected';
  return address.length > 10 ? `${address.slice(0, 6)}...${address.slice(-4)}` : address;
}

// "0 B", "1023 B", "1.5 KB", "10 KB", "5.0 GB", "2048 TB": scaled by 1024 up
// to terabytes, one decimal below 10 (never for bytes). Anything but a
// positive number of bytes reads as none.
const BYTE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

// Hours as a person reads them: "2 h 13 min", "45 min", "0 min".
export function hoursAndMinutes(hours) {
  const minutes = Math.max(0, Math.floor((Number(hours) || 0) * 60));
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return h > 0 ? `${h.toLocaleString('en-US')} h ${m} min` : `${m} min`;
}

export function formatBytes(bytes) {
  if (typeof bytes !== 'number' || !Number.isFinite(bytes) || bytes <= 0) return '0 B';
  let scaled = bytes;
  let unit = 0;
  while (scaled >= 1024 && unit < BYTE_UNITS.length - 1) {
    scaled /= 1024;
    unit += 1;
  }
  const decimals = scaled >= 10 || unit === 0 ? 0 : 1;
  return `${scaled.toFixed(decimals)} ${BYTE_UNITS[unit]}`;
}

export function localTime(date = new Date()) {
  return date.toLocaleTimeString();
}
