// The explorer's small trend graphics: a ten-point series swung by a sine
// around a rising base, drawn as a line and the area under it.

export const TREND_POINTS = 10;
export const TREND_BOX = Object.freeze({ width: 300, height: 118 });

// Point i = max(0, base + sin((i + 1) × 0.75) × variance + i × total / 18).
export function trendSeries(base, total, variance) {
  return Array.from({ length: TREND_POINTS }, (_, i) => Math.max(0, base + Math.sin((i + 1) * 0.75) * variance + (i * total) / 18));
}

const coordinate = (value) => Number(value.toFixed(2));

// The series' points in the box: the top is at least 1 and the bottom at
// most 0, so a flat or empty series lies along the floor.
export function trendPoints(series, { width, height } = TREND_BOX) {
  const top = Math.max(...series, 1);
  const bottom = Math.min(...series, 0);
  const range = Math.max(top - bottom, 1);
  const step = series.length > 1 ? width / (series.length - 1) : width;
  return series.map((value, i) => [i * step, height - ((value - bottom) / range) * height]);
}

// The line's path, and the area's: the line closed along the floor.
export function trendPaths(series, box = TREND_BOX) {
  const points = trendPoints(series, box);
  const line = points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${coordinate(x)} ${coordinate(y)}`).join(' ');
  const firstX = coordinate(points[0][0]);
  const lastX = coordinate(points.at(-1)[0]);
  return { line, area: `${line} L${lastX} ${box.height} L${firstX} ${box.height} Z` };
}
