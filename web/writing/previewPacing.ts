// How the preview's fill (previewBody.ts) is paced so that the page keeps
// being drawn while a long change goes in: a 1 MB paste makes up to 20 MB of
// HTML, and the engine draws nothing while the page's thread works.
//
// - Work goes in slices of about `sliceBudgetMs`. After a step has put pieces
//   on the page, and after a frame's worth of slices, the next slice waits
//   until the engine has drawn the page (`nextSlice`): a loop of timeouts
//   left the engine a few milliseconds between slices, and on a busy machine
//   it drew nothing for hundreds of milliseconds at a time.
// - A step's style and layout happens at once for all the step adds, and what
//   it costs differs by content: about half a millisecond a paragraph, three
//   microseconds a character of a long Chinese text, table rows with their
//   inline styles more; a fixed step of 128 KB held the page for 150 to 700
//   ms. So each step is laid out right away and timed, and the next takes as
//   much HTML as that cost says fits `layoutBudgetMs` (`StepSize`).
// - Pieces are made (parsed and sanitised) a few at a time, as many as the
//   last time says take half a slice (`MakeRate`).

/** Milliseconds of work per slice before the page gets the thread back. */
export const sliceBudgetMs = 8;
/** After this long of slices the next one waits until the engine has drawn the page. */
export const frameWorkMs = 12;
/** At most this much HTML (code units) goes on the page in one step. */
export const attachLimit = 128 * 1024;
/** The first step of a change, before its layout has been timed. */
export const firstStep = 16 * 1024;
/** What the engine's style and layout of one step is held to, in milliseconds. */
export const layoutBudgetMs = 30;
/** A step at least this long is timed, whatever the limit. */
const timedFrom = 4096;
/** The least a step holds, however dear the content. */
const leastStep = 1024;
/** How many of the least steps' times say what the least costs. */
const leastKept = 6;

function middle(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1]!;
}

/**
 * Runs the next slice at once (a timeout), or, `afterFrame`, once the engine
 * has drawn the page: at its next frame, then a timeout, so that the slice
 * runs after the frame's own work. A page that is not drawn (hidden) still
 * gets its slices, ten a second. Returns what cancels it.
 */
export function nextSlice(run: () => void, afterFrame: boolean): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let frame: number | null = null;
  let fallback: ReturnType<typeof setTimeout> | null = null;
  const waiting = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (fallback !== null) clearTimeout(fallback);
    frame = fallback = null;
  };
  if (afterFrame && typeof requestAnimationFrame === 'function') {
    const go = () => {
      waiting();
      timer = setTimeout(run, 0);
    };
    frame = requestAnimationFrame(go);
    fallback = setTimeout(go, 100);
  } else {
    timer = setTimeout(run, 0);
  }
  return () => {
    waiting();
    if (timer !== null) clearTimeout(timer);
  };
}

/** How much HTML (code units) the next step may put on the page. */
export class StepSize {
  limit = firstStep;
  // Milliseconds of style and layout a code unit costs, leaning to the dearer
  // of the last steps: the same content cost twice as much from one step to
  // the next at times.
  private unitCost = 0;
  // The last few steps near the least size.
  private least: { size: number; ms: number }[] = [];

  /** A change starts small: its content may be dearer to lay out than the last one's. */
  startChange(): void {
    this.limit = Math.min(this.limit, firstStep);
  }

  /**
   * Whether a step of `size` is worth timing: what any layout costs makes a
   * short step's HTML look dear, but a step that fills the limit is timed
   * however short, or a limit cut below `timedFrom` (by the page's first,
   * dear layout) would never be timed again and every later step would stay
   * that small: a megabyte's first fill took a thousand steps.
   */
  worthTiming(size: number): boolean {
    return size >= Math.min(timedFrom, this.limit / 2);
  }

  /** A step of `size` took `ms` to style and lay out. */
  timed(size: number, ms: number): void {
    if (size <= 0) return;
    if (size <= 2 * leastStep) this.least = [...this.least.slice(1 - leastKept), { size, ms }];
    const least = this.least.length === leastKept ? middle(this.least.map((step) => step.ms)) : 0;
    if (least > layoutBudgetMs) {
      // The least steps are over the budget already. Where their time is the
      // page's, not their size's (in some engines a numbered list makes every
      // step count all the page's list items again), smaller steps only make
      // more of them: larger ones go while they cost well under their share
      // of the least's time, and at most twice it.
      const leastUnit = middle(this.least.map((step) => step.ms / step.size));
      let next = leastStep;
      if (size <= 2 * leastStep) next = 1.5 * size;
      else if (ms > 2 * least) next = size * ((2 * least) / ms);
      else if (ms / size < (2 / 3) * leastUnit) next = 1.5 * Math.max(this.limit, size);
      this.limit = Math.max(leastStep, Math.min(attachLimit, next));
      return;
    }
    const perUnit = ms / size;
    this.unitCost = Math.max(perUnit, (this.unitCost + perUnit) / 2);
    const fits = this.unitCost > 0 ? layoutBudgetMs / this.unitCost : Infinity;
    // Growing by half at most: a step's cost does not always follow its size.
    this.limit = Math.max(leastStep, Math.min(attachLimit, 1.5 * Math.max(this.limit, size), fits));
  }
}

/** How fast pieces are made, and so how many are made together. */
export class MakeRate {
  // Milliseconds a code unit took to be made the last time; unknown at
  // first, when one piece is made alone.
  private cost = Infinity;

  timed(size: number, ms: number): void {
    if (size > 0) this.cost = ms / size;
  }

  /** The HTML (code units) that is made in about half a slice, at most `most`. */
  halfSlice(most: number): number {
    return Math.min(most, sliceBudgetMs / 2 / this.cost);
  }
}
