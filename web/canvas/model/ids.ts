// Generated ids are a prefix and a number one above the largest in use
// ("image-4", "frame-2", "ver-11", "board-3", "kf-7"). A number is read only
// while it is a safe integer: past 2^53 − 1, n + 1 equals n and "the next id"
// would copy one in use, so such ids count as malformed.

import type { CanvasFrame, CanvasModule } from './records';

/** The number of an id of the exact form prefix + decimal digits, or undefined. */
export function numberedIdValue(id: string, prefix: string): number | undefined {
  if (typeof id !== 'string' || !id.startsWith(prefix)) return undefined;
  const length = id.length;
  let start = prefix.length;
  if (start === length) return undefined;
  for (let i = start; i < length; i++) {
    const code = id.charCodeAt(i);
    if (code < 48 || code > 57) return undefined;
  }
  // Leading zeros count as the plain number (007 is 7).
  while (start < length - 1 && id.charCodeAt(start) === 48) start++;
  if (length - start > 16) return undefined;
  const value = Number(id.slice(start));
  return Number.isSafeInteger(value) ? value : undefined;
}

/**
 * The number for the next id of the prefix: 1 + the largest number in use
 * (0 when none), so gaps are never reused. Only when that number would no
 * longer be a safe integer does it fall back to the smallest number whose id
 * is free, so the result never names an id in use.
 */
export function nextIdNumber(ids: readonly string[], prefix: string): number {
  let largest = 0;
  for (const id of ids) {
    const value = numberedIdValue(id, prefix);
    if (value !== undefined && value > largest) largest = value;
  }
  if (largest < Number.MAX_SAFE_INTEGER) return largest + 1;
  const used = new Set<string>(ids);
  let candidate = 1;
  while (used.has(prefix + candidate)) candidate++;
  return candidate;
}

/** prefix + `nextIdNumber`: the one id rule of image, frame, version, board and keyframe ids. */
export function nextNumberedId(ids: readonly string[], prefix: string): string {
  return prefix + nextIdNumber(ids, prefix);
}

function idsOf(records: readonly { id: string }[]): string[] {
  return records.map((record) => record.id);
}

/** kind + "-" + n over the module ids of that exact form, whatever their module's kind. */
export function nextKindId(modules: readonly CanvasModule[], kind: string): string {
  return nextNumberedId(idsOf(modules), `${kind}-`);
}

export function nextFrameId(frames: readonly CanvasFrame[]): string {
  return nextNumberedId(idsOf(frames), 'frame-');
}

/** A record with a key for drawing it: unique even where a stored layout repeats an id. */
export interface Keyed<T> {
  key: string;
  item: T;
}

/**
 * Each record with a key that stays unique when a stored layout repeats an id
 * (the reader keeps repeats): the first keeps the id, later ones add their
 * count.
 */
export function keyedById<T extends { id: string }>(list: readonly T[]): Keyed<T>[] {
  const seen = new Map<string, number>();
  return list.map((item) => {
    const count = seen.get(item.id) ?? 0;
    seen.set(item.id, count + 1);
    return { key: count === 0 ? item.id : `${item.id}\u0000${count}`, item };
  });
}
