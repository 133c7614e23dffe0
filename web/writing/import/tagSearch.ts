// Finding tags of one element name in page text for extraction and clean-up:
// "<" and the name (any case) followed by ">" or by white space and anything up
// to the next ">". Every search moves forward, so the next ">" is remembered and
// a page full of "<div" without a ">" is read once, not once per "<div".

// Names come from the page too (end tags of marked elements), so the cache is bounded.
const patterns = new Map<string, RegExp>();
const maxCachedPatterns = 256;

function cachedPattern(source: string): RegExp {
  let pattern = patterns.get(source);
  if (!pattern) {
    if (patterns.size >= maxCachedPatterns) patterns.clear();
    pattern = new RegExp(source, 'gi');
    patterns.set(source, pattern);
  }
  return pattern;
}

export function escapeRegExp(name: string): string {
  return name.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
}

/** Opening tags of the name. */
export function openingTagPattern(name: string): RegExp {
  return cachedPattern(`<${escapeRegExp(name)}(?=[\\s>])`);
}

/** Opening and end tags of the name; group 1 is "/" for an end tag. */
export function anyTagPattern(name: string): RegExp {
  return cachedPattern(`<(/?)${escapeRegExp(name)}(?=[\\s>])`);
}

/** The end tag written exactly "</" + name + ">" (any case). */
export function endTagPattern(name: string): RegExp {
  return cachedPattern(`</${escapeRegExp(name)}>`);
}

export interface FoundTag {
  start: number;
  /** Just past the closing ">". */
  end: number;
  /** The match of the tag pattern at `start`. */
  match: RegExpExecArray;
}

export class TagSearch {
  private gtFrom = -1;
  private gtAt = -2;

  constructor(readonly text: string) {}

  /** The index of the first ">" at or after the position, or -1. */
  nextGt(from: number): number {
    if (from >= this.gtFrom && (this.gtAt === -1 || from <= this.gtAt)) return this.gtAt;
    this.gtFrom = from;
    this.gtAt = this.text.indexOf('>', from);
    return this.gtAt;
  }

  /**
   * The first tag of the pattern starting at or after the position, or null.
   * When a match has no ">" after it, no later one can have one either.
   */
  find(pattern: RegExp, from: number): FoundTag | null {
    pattern.lastIndex = from;
    const match = pattern.exec(this.text);
    if (!match) return null;
    const gt = this.nextGt(match.index + match[0].length);
    return gt < 0 ? null : { start: match.index, end: gt + 1, match };
  }

  /** The first exact match of the pattern at or after the position (no ">" search). */
  findExact(pattern: RegExp, from: number): RegExpExecArray | null {
    pattern.lastIndex = from;
    return pattern.exec(this.text);
  }
}
