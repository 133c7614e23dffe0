// Character references of imported HTML. Only a short table of names is known;
// anything else stays as written, so the renderer can still read the common ones.

/** Looked up by the lower-cased name. A Map, so names such as "constructor" find nothing. */
export const namedEntities: ReadonlyMap<string, string> = new Map([
  // A plain space: a non-breaking one would survive into the Markdown as an invisible oddity.
  ['nbsp', ' '],
  ['amp', '&'],
  ['lt', '<'],
  ['gt', '>'],
  ['quot', '"'],
  ['apos', "'"],
  ['#39', "'"],
  ['#x27', "'"],
  ['ldquo', '\u201C'],
  ['rdquo', '\u201D'],
  ['lsquo', '\u2018'],
  ['rsquo', '\u2019'],
  ['hellip', '\u2026'],
  ['mdash', '\u2014'],
  ['ndash', '\u2013'],
  ['middot', '\u00B7'],
  // The Chinese book-title marks, which is what these pages mean by them.
  ['laquo', '\u300A'],
  ['raquo', '\u300B'],
  ['copy', '\u00A9'],
  ['reg', '\u00AE'],
  ['trade', '\u2122'],
  ['times', '\u00D7'],
  ['divide', '\u00F7'],
  ['deg', '\u00B0'],
  ['euro', '\u20AC'],
  ['pound', '\u00A3'],
  ['yen', '\u00A5'],
  ['sect', '\u00A7'],
]);

const entityPattern = /&(#x?[0-9a-f]+|[a-z]+);/gi;

/** The character an entity name stands for, or null when it stays as written. */
function entityValue(name: string): string | null {
  const lower = name.toLowerCase();
  const named = namedEntities.get(lower);
  if (named !== undefined) return named;
  let code: number;
  if (lower.startsWith('#x')) {
    code = parseInt(lower.slice(2), 16);
  } else if (lower.startsWith('#')) {
    const digits = /^\d+/.exec(lower.slice(1));
    if (!digits) return null;
    code = Number(digits[0]);
  } else {
    return null;
  }
  return code <= 0x10ffff ? String.fromCodePoint(code) : null;
}

export function decodeEntities(text: string): string {
  return text.replace(entityPattern, (whole, name: string) => entityValue(name) ?? whole);
}

// What the renderer would read as a character reference of its own.
const referenceAhead = /#?[A-Za-z0-9]+;/y;

/**
 * `decodeEntities` for text that the page showed as text and that will be read
 * again as Markdown: a "<" becomes "&lt;" so it can never open a tag, and an "&"
 * that the page showed as a character (a decoded "&amp;" or a bare one) becomes
 * "&amp;" where the renderer would otherwise take it for the start of a reference.
 * Entities left as written stay as they are, so the renderer still decodes those.
 */
export function decodeTextEntities(raw: string): string {
  let decoded = '';
  const kept: number[] = [];
  let last = 0;
  entityPattern.lastIndex = 0;
  for (let m = entityPattern.exec(raw); m; m = entityPattern.exec(raw)) {
    decoded += raw.slice(last, m.index);
    const value = entityValue(m[1]!);
    if (value === null) {
      kept.push(decoded.length);
      decoded += m[0];
    } else {
      decoded += value;
    }
    last = entityPattern.lastIndex;
  }
  decoded += raw.slice(last);
  let k = 0;
  const ampersands = decoded.includes('&')
    ? decoded.replace(/&/g, (ch: string, at: number) => {
        while (k < kept.length && kept[k]! < at) k++;
        if (kept[k] === at) return ch;
        referenceAhead.lastIndex = at + 1;
        return referenceAhead.test(decoded) ? '&amp;' : ch;
      })
    : decoded;
  // Last, so the "&" it writes is not taken for one of the text's own.
  return ampersands.includes('<') ? ampersands.replace(/</g, '&lt;') : ampersands;
}
