// The figures of a paired desktop benchmark: each pair {subject, reference}
// in milliseconds gives one ratio; the line names medians and spread.

export function quantile(sorted, q) {
  const at = (sorted.length - 1) * q;
  const lo = Math.floor(at);
  return sorted[lo] + (sorted[Math.ceil(at)] - sorted[lo]) * (at - lo);
}

/** "S ms vs <reference> R ms; ratio median M×, p25–p75 …, min–max … (n pairs; goal ≤ G×)". */
export function pairedLine(pairs, referenceName, goal, digits = 0) {
  const ratios = pairs.map((p) => p.subject / p.reference).sort((a, b) => a - b);
  const med = (k) => quantile(pairs.map((p) => p[k]).sort((a, b) => a - b), 0.5).toFixed(digits);
  return (
    `${med('subject')} ms vs ${referenceName} ${med('reference')} ms; ratio median ${quantile(ratios, 0.5).toFixed(2)}×, ` +
    `p25–p75 ${quantile(ratios, 0.25).toFixed(2)}–${quantile(ratios, 0.75).toFixed(2)}, ` +
    `min–max ${ratios[0].toFixed(2)}–${ratios.at(-1).toFixed(2)} (${pairs.length} pairs; goal ≤ ${goal}×)`
  );
}
