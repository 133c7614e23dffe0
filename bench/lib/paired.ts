// Paired timing for the front-end benchmarks: subject and reference take turns
// within one run, and every round gives one ratio.

export function quantile(sorted: number[], q: number): number {
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
}

export interface Side {
  run: () => unknown;
  /** Calls timed together as one sample. */
  calls: number;
}

export interface Paired {
  /** Median milliseconds per call of each side. */
  subject: number;
  reference: number;
  /** subject / reference per round, sorted. */
  ratios: number[];
}

/**
 * Each round times `calls` calls of the subject and of the reference, back to
 * back, the side that goes first alternating, and keeps subject / reference.
 */
export function paired(rounds: number, subject: Side, reference: Side): Paired {
  const timeOf = (side: Side) => {
    const start = performance.now();
    for (let i = 0; i < side.calls; i++) side.run();
    return (performance.now() - start) / side.calls;
  };
  for (let warm = 0; warm < 3; warm++) {
    timeOf(subject);
    timeOf(reference);
  }
  const subjectTimes: number[] = [];
  const referenceTimes: number[] = [];
  const ratios: number[] = [];
  for (let round = 0; round < rounds; round++) {
    let s: number;
    let r: number;
    if (round % 2 === 0) {
      s = timeOf(subject);
      r = timeOf(reference);
    } else {
      r = timeOf(reference);
      s = timeOf(subject);
    }
    subjectTimes.push(s);
    referenceTimes.push(r);
    ratios.push(s / r);
  }
  const median = (values: number[]) => quantile([...values].sort((a, b) => a - b), 0.5);
  return { subject: median(subjectTimes), reference: median(referenceTimes), ratios: ratios.sort((a, b) => a - b) };
}

export const ms = (v: number) => `${v < 0.1 ? (v * 1000).toFixed(2) + ' µs' : v.toFixed(3) + ' ms'}`.padStart(10);

export const spread = (ratios: number[]) =>
  `median ${quantile(ratios, 0.5).toFixed(2)} x (p10 ${quantile(ratios, 0.1).toFixed(2)}, p75 ${quantile(ratios, 0.75).toFixed(2)}, p90 ${quantile(ratios, 0.9).toFixed(2)}, min ${ratios[0].toFixed(2)}, max ${ratios[ratios.length - 1].toFixed(2)}; ${ratios.length} rounds)`;

export const goal = (ok: boolean) => (ok ? 'met' : 'MISSED');
