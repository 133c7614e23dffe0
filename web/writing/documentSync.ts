// Keeping the shell's text and the editor's document the same without ever
// reading the whole document back: the new text is derived from the old one
// and the change, and a text that comes from outside replaces only the range
// where it differs.
import type { ChangeSet, Text } from '@codemirror/state';

/** One replaced range, in offsets of the old text. */
export interface TextChange {
  from: number;
  to: number;
  insert: string;
}

// What the editor knows of the changes it reports: the exact text each one
// was made on and the text it replaced. A change it reports needs no check
// against the texts, and checking would read them: reading one character of
// a text joined from pieces makes the engine copy the whole text first (about
// 15 ms for 1 MB on a loaded machine), which a keystroke must not cost.
const exact = new WeakMap<TextChange, { before: string; removed: string }>();

/** A change that turned `before` into a new text by replacing `removed`. */
export function exactChange(before: string, from: number, to: number, insert: string, removed: string): TextChange {
  const change = { from, to, insert };
  exact.set(change, { before, removed });
  return change;
}

/** The text `change` replaced, when it is known to have been made on exactly `before`. */
export function removedBy(change: TextChange, before: string): string | undefined {
  const known = exact.get(change);
  return known !== undefined && known.before === before ? known.removed : undefined;
}

/** Edits that lie further apart than this, or add up to more, fold the text into one flat string again. */
export const editedStretchLimit = 1 << 15;

/**
 * The editor's text kept through its edits without copying it per edit: the
 * text is a flat base, with the stretch edited since replaced by a short
 * string of its own. A keystroke joins three pieces (which engines keep as a
 * rope) and reads none of the long ones; only an edit far from the stretch,
 * or a stretch grown long, reads the whole text once.
 */
export class EditedText {
  private base = '';
  // The text is base[0, lo) + middle + base[hi, end).
  private lo = 0;
  private hi = 0;
  private middle = '';
  private current = '';

  constructor(
    text: string,
    private readonly limit = editedStretchLimit,
  ) {
    this.reset(text);
  }

  get value(): string {
    return this.current;
  }

  reset(text: string): void {
    this.base = text;
    this.lo = 0;
    this.hi = 0;
    this.middle = '';
    this.current = text;
  }

  /** Replaces [from, to) of the text (offsets of the text as it stands) and returns what stood there. */
  replace(from: number, to: number, insert: string): string {
    const limit = this.limit;
    let midEnd = this.lo + this.middle.length;
    if (from < this.lo - limit || to > midEnd + limit || this.middle.length + insert.length > limit) {
      // Start again from the text as it stands: read whole, once.
      this.base = this.current;
      this.lo = from;
      this.hi = from;
      this.middle = '';
      midEnd = from;
    }
    if (from < this.lo) {
      this.middle = this.base.slice(from, this.lo) + this.middle;
      this.lo = from;
    }
    if (to > midEnd) {
      const more = to - midEnd;
      this.middle += this.base.slice(this.hi, this.hi + more);
      this.hi += more;
    }
    const start = from - this.lo;
    const end = to - this.lo;
    const removed = this.middle.slice(start, end);
    this.middle = this.middle.slice(0, start) + insert + this.middle.slice(end);
    this.current = this.base.slice(0, this.lo) + this.middle + this.base.slice(this.hi);
    return removed;
  }
}

/**
 * The editor's text as one flat string. The library's own reading adds the
 * lines to the string one by one, and the engine keeps such a string as a
 * chain of as many pieces, which it copies flat again at the first read:
 * 1 MB of 70,000 headings held a paste for about 100 ms. One join of the
 * lines makes it flat at once.
 */
export function flatText(text: Text): string {
  return text.lines === 1 ? text.toString() : text.toJSON().join('\n');
}

/** The text after the changes; the pieces that did not change are sliced, not copied line by line. */
export function applyChanges(old: string, changes: ChangeSet): { text: string; change: TextChange | null } {
  // One change (a keystroke) joins three pieces with "+", which engines keep
  // as a rope: no copy of the whole text until someone reads it flat.
  if (changes.length === old.length) {
    let single: TextChange | null = null;
    let count = 0;
    changes.iterChanges((fromA, toA, _fromB, _toB, insert) => {
      count++;
      single = { from: fromA, to: toA, insert: flatText(insert) };
    });
    if (count === 0) return { text: old, change: null };
    if (count === 1) {
      const c = single as unknown as TextChange;
      return { text: old.slice(0, c.from) + c.insert + old.slice(c.to), change: c };
    }
  }
  const pieces: string[] = [];
  let pos = 0;
  let first: number | null = null;
  let last = 0;
  let inserted = '';
  let count = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, insert) => {
    pieces.push(old.slice(pos, fromA));
    const text = flatText(insert);
    pieces.push(text);
    pos = toA;
    if (first === null) first = fromA;
    last = toA;
    inserted = text;
    count++;
  });
  if (count === 0) return { text: old, change: null };
  pieces.push(old.slice(pos));
  const text = pieces.join('');
  // Several ranges at once (rare: one editing step touches one place) are
  // reported as the one range that spans them.
  const change: TextChange =
    count === 1 ? { from: first!, to: last, insert: inserted } : { from: first!, to: last, insert: text.slice(first!, text.length - (old.length - last)) };
  return { text, change };
}

// Texts are compared in pieces, each piece natively: a slice shares the
// text's storage, so no piece is copied, and a megabyte compares in well
// under a millisecond instead of a loop over its characters.
const piece = 1 << 16;

// The stretch of `length` code units that ends `done` units before the end
// (fromEnd) or starts `done` units in.
function part(s: string, done: number, length: number, fromEnd: boolean): string {
  return fromEnd ? s.slice(s.length - done - length, s.length - done) : s.slice(done, done + length);
}

/** How many code units `a` and `b` share at their start (or end), up to `limit`. */
function sharedLength(a: string, b: string, limit: number, fromEnd: boolean): number {
  let done = 0;
  while (done < limit) {
    const n = Math.min(piece, limit - done);
    if (part(a, done, n, fromEnd) === part(b, done, n, fromEnd)) {
      done += n;
      continue;
    }
    // The first difference lies in this piece: halve it until it is found.
    let low = 0;
    let high = n;
    while (high - low > 1) {
      const mid = (low + high) >>> 1;
      if (part(a, done + low, mid - low, fromEnd) === part(b, done + low, mid - low, fromEnd)) low = mid;
      else high = mid;
    }
    return part(a, done + low, 1, fromEnd) === part(b, done + low, 1, fromEnd) ? done + low + 1 : done + low;
  }
  return limit;
}

/** The smallest range of `old` whose replacement gives `next`, or none when they are equal. */
export function differingRange(old: string, next: string): TextChange | null {
  if (old === next) return null;
  const shorter = Math.min(old.length, next.length);
  const start = sharedLength(old, next, shorter, false);
  const tail = sharedLength(old, next, shorter - start, true);
  return { from: start, to: old.length - tail, insert: next.slice(start, next.length - tail) };
}
