// Moving through the find bar's matches. The shell keeps the index the writer
// stepped to; what is shown is that index clamped to the last match, so an
// edit that removes matches shows the last one without losing the step.

/** The shown match: min(index, max(0, total - 1)). */
export function clampedFindIndex(index: number, total: number): number {
  return Math.max(0, Math.min(index, total - 1));
}

/** The next match after the shown one; the last is followed by the first. */
export function nextFindIndex(index: number, total: number): number {
  if (total <= 0) return 0;
  return (clampedFindIndex(index, total) + 1) % total;
}

/** The match before the shown one; the first is preceded by the last. */
export function previousFindIndex(index: number, total: number): number {
  if (total <= 0) return 0;
  return (clampedFindIndex(index, total) - 1 + total) % total;
}

/** "3 / 12" for the third of twelve, "无结果" for none. */
export function findCountLabel(index: number, total: number): string {
  return total > 0 ? `${index + 1} / ${total}` : '无结果';
}
