// Version texts as the update check compares them: "v"/"V" dropped, parts
// read from their leading digits, a missing part counting 0.

export function normalizeVersion(text) {
  return String(text ?? '')
    .trim()
    .replace(/^[vV]/, '')
    .split('.')
    .map((part) => {
      const digits = /^\d+/.exec(part);
      return digits ? Number.parseInt(digits[0], 10) : 0;
    });
}

// 1 when a is newer, -1 when older, 0 when equal.
export function compareVersions(a, b) {
  const x = normalizeVersion(a);
  const y = normalizeVersion(b);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d > 0 ? 1 : -1;
  }
  return 0;
}
