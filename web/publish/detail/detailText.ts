// The text rules of a product detail: every field becomes one clean line that
// the block model reads back as the block it was written as.
import { cutCodeUnits, zeroWidthPlaceholder } from '../../blocks';

/**
 * Line starts the block model would read as something other than a plain
 * paragraph. Tested on one collapsed, trimmed line only: there every space
 * stands alone, so no part of the pattern can retry over a long run. \x60 is the
 * backtick (three open a fence), written so no plain-text reader takes it for a template literal.
 */
export const markdownConstructStart =
  /^(?:#{1,6}\s|>|:::|\x60{3}|(?:-{3,}|\*{3,}|_{3,})\s*$|[-*+]\s|\d+\.\s|!\[[^\]]*\]\([^)]*\)\s*$)/;

// ECMAScript's \s and trim() are exactly the white space of the block model.
const whiteSpaceRun = /\s+/g;

/** Every run of white space made one space, then trimmed. */
export function collapseWhiteSpace(text: string): string {
  return text.replace(whiteSpaceRun, ' ').trim();
}

/** Cuts to `max` code units without splitting a surrogate pair, then trims what the cut left at the end. */
export function cutLine(text: string, max: number): string {
  return cutCodeUnits(text, max).trimEnd();
}

function guarded(line: string): string {
  return markdownConstructStart.test(line) ? zeroWidthPlaceholder + line : line;
}

/**
 * One line of at most `max` units, or empty. A line that would start a
 * construct gets U+200B in front; so does a line that only the cut turned
 * into one ("--- x" cut to "---", an image line with a tail cut off), or the
 * stored result would read back as a rule or an image.
 */
export function normalizeDetailText(text: string, max: number): string {
  const line = collapseWhiteSpace(text);
  if (line === '') return line;
  const whole = guarded(line);
  const cut = cutLine(whole, max);
  if (cut === whole || !markdownConstructStart.test(cut)) return cut;
  return cutLine(zeroWidthPlaceholder + cut, max);
}

export const priceLimit = 20;
const currencySigns = new Set(['\u00a5', '\uffe5', '$']);
export const yuanSign = '\uffe5';

function isDigitCode(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

/**
 * The price as readers see it. Leading currency signs (each with the white
 * space after it) come off before the 20-unit cut, so a stored price that
 * carries "￥" reads back unchanged at every start.
 */
export function normalizePrice(text: string): string {
  let rest = collapseWhiteSpace(text);
  while (rest !== '' && currencySigns.has(rest[0])) rest = rest.slice(1).trimStart();
  const t = normalizeDetailText(rest, priceLimit);
  if (t === '') return t;
  return isDigitCode(t.charCodeAt(0)) ? yuanSign + t : t;
}

/** A line break or ")" would end the Markdown image line early: such an address is dropped. */
export function normalizeImageSrc(text: string): string {
  const t = text.trim();
  if (t === '' || t.includes('\r') || t.includes('\n') || t.includes(')')) return '';
  return t;
}

const anyWhiteSpace = /\s/g;
const webScheme = /^https?:\/\//i;

// No address needs them, and in a paragraph they would start markup.
const markupInAddress = /[()<>[\]\\\x60]/;

export function normalizeDetailLink(text: string): string {
  const t = text.replace(anyWhiteSpace, '');
  if (t === '' || markupInAddress.test(t) || !webScheme.test(t)) return '';
  return t;
}

// The characters that start inline markup: backslash, backtick, emphasis and
// strike marks, brackets (links, images) and the HTML "<" and "&".
const inlineMarkup = /[\\\x60*_~[\]]/g;

/**
 * A model's text as the literal text of a heading or paragraph: every mark
 * that would start inline markup is escaped ("<" and "&" as the entities the
 * block editor shows as plain characters), so "![x](https://…)" shows as
 * those characters, loads nothing, and "<img onerror>" is text.
 */
export function markdownText(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(inlineMarkup, (c) => '\\' + c);
}

/** Alternative text of an image line: brackets would end it (or the block model's image line), so they become their full-width forms. */
export function imageLineAlt(text: string): string {
  return text.replace(/\[/g, '［').replace(/\]/g, '］');
}

export function textOrEmpty(value: unknown): string {
  return typeof value === 'string' ? value : '';
}
