// Figures shared by the editor benchmarks: percentiles and pairwise ratios.
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

export const median = (values) => percentile(values, 50);

/** "median (min–max) over n pairs" of the per-round ratios a[i] / b[i]. */
export function ratioText(a, b) {
  const ratios = a.map((x, i) => x / b[i]);
  const fmt = (x) => x.toFixed(2);
  return `${fmt(median(ratios))}× (${fmt(Math.min(...ratios))}–${fmt(Math.max(...ratios))}, ${ratios.length} pairs)`;
}

export const ms = (x) => `${x.toFixed(1)} ms`;
