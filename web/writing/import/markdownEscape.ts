// Keeping imported text from being read as Markdown syntax it never was.

// The backtick is written \x60 in patterns, so no plain-text reader takes it for a template literal.
const inlineSpecials = /[\\\x60*[\]]/g;
const underscore = /_/g;

function isWordChar(ch: string | undefined): boolean {
  if (ch === undefined) return false;
  const c = ch.charCodeAt(0);
  return (
    (c >= 0x30 && c <= 0x39) ||
    (c >= 0x41 && c <= 0x5a) ||
    (c >= 0x61 && c <= 0x7a) ||
    c === 0x5f ||
    (c >= 0x4e00 && c <= 0x9fa5)
  );
}

/**
 * Backslashes before the characters that start emphasis, code and links. An
 * underscore inside a word (snake_case, or between two ideographs) is left alone,
 * since it cannot start emphasis there.
 */
export function escapeMarkdownInline(text: string): string {
  const step = text.replace(inlineSpecials, '\\$&');
  if (!step.includes('_')) return step;
  return step.replace(underscore, (_u: string, at: number) =>
    isWordChar(step[at - 1]) && isWordChar(step[at + 1]) ? '_' : '\\_',
  );
}

const lineStartSyntax = /^\s*[#>+\-\d]/;

/** A text line that would start a heading, quote or list gets a backslash where it matters. */
export function escapeLineStart(line: string): string {
  if (!lineStartSyntax.test(line)) return line;
  return line
    .replace(/^(\s*)(#{1,6})(?=\s|$)/, '$1\\$2')
    .replace(/^(\s*)>/, '$1\\>')
    .replace(/^(\s*)([-+])(?=\s)/, '$1\\$2')
    .replace(/^(\s*)(\d+)\.(?=\s)/, '$1$2\\.');
}

/**
 * A value taken from an attribute (a link target, an image address or its alt
 * text) written into Markdown syntax: it must stay a value even when that syntax
 * fails to parse, so a "<" cannot open a tag and a backtick cannot pair with a
 * code mark elsewhere on the line. Entities are used because the renderer decodes
 * them inside link targets and alt texts, which keeps a parsed link exact.
 */
export function escapeInlineValue(value: string): string {
  return value.replace(/[<\x60]|&(?=#?[A-Za-z0-9]+;)/g, (ch) => (ch === '<' ? '&lt;' : ch === '`' ? '&#96;' : '&amp;'));
}

/**
 * A link target or picture address as a Markdown destination: white space,
 * parentheses and angle brackets percent-encoded, so the destination parses
 * whole and nothing of it can end the construct early; entity-like "&" and
 * backticks as in other values.
 */
export function escapeDestination(address: string): string {
  return escapeInlineValue(address.replace(/[\s()<>\\]/g, (ch) => `%${ch.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`));
}

/** An alt text inside "![" and "]": brackets and backslashes escaped, line breaks as spaces. */
export function escapeLabel(text: string): string {
  return escapeInlineValue(text.replace(/[\\[\]]/g, '\\$&').replace(/[\r\n]+/g, ' '));
}
