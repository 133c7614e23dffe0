// Figures shared by the editor benchmarks: percentiles and pairwise ratios.
import { quantile } from '../lib/ratios.mjs';

export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

export const median = (values) => percentile(values, 50);

/** "median (p75, min–max, n pairs)" of the per-round ratios a[i] / b[i]. */
export function ratioText(a, b) {
  const ratios = a.map((x, i) => x / b[i]).sort((x, y) => x - y);
  const fmt = (x) => x.toFixed(2);
  return `${fmt(quantile(ratios, 0.5))}× (p75 ${fmt(quantile(ratios, 0.75))}, min–max ${fmt(ratios[0])}–${fmt(ratios.at(-1))}, ${ratios.length} pairs)`;
}

export const ms = (x) => `${x.toFixed(1)} ms`;
