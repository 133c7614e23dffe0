// Cutting HTML text into tags and text runs with patterns, without a document
// parser. Written as a scanner rather than one regular expression because a tag
// that never closes would make such an expression rescan the rest of the input
// from every "<" after it.
import { decodeEntities } from './entities';

export interface HtmlTextToken {
  tag: '#text';
  /** The characters between two tags, entities not yet decoded. */
  text: string;
}

export interface HtmlTagToken {
  /** Element name in lower case. */
  tag: string;
  /** Lower-cased names to entity-decoded values; empty for end tags. */
  attrs: ReadonlyMap<string, string>;
  closing: boolean;
  selfClosing: boolean;
}

export type HtmlToken = HtmlTextToken | HtmlTagToken;

export const voidTags: ReadonlySet<string> = new Set([
  'br', 'img', 'hr', 'input', 'meta', 'link', 'source', 'col', 'area', 'base', 'wbr', 'embed', 'track',
]);

const noAttributes: ReadonlyMap<string, string> = new Map();

// After "<": an optional "/" and the name.
const tagName = /\/?([A-Za-z][A-Za-z0-9-]*)/y;
// What can end or change the scan of a tag's attribute text.
const tagSpecial = /["'>]/g;

/**
 * Finds where each tag ends. A tag is "<", an optional "/", a name, then quoted
 * strings and characters other than quotes and ">", then ">": a ">" inside quotes
 * does not end it, and a quote that is never closed means there is no tag. The
 * scan from a given point outside quotes always ends the same way, so a point that
 * once led to no tag is remembered and any later scan reaching it stops there;
 * that keeps unclosed tags and quotes linear.
 */
class TagEndScanner {
  private dead: Uint8Array | null = null;
  private firstFrom = -1;
  private firstAt = -2;
  private readonly lastGt: number;

  constructor(private readonly html: string) {
    this.lastGt = html.lastIndexOf('>');
  }

  /** True when no tag can start at or after the position (no ">" follows). */
  noTagsFrom(position: number): boolean {
    return position > this.lastGt;
  }

  /** The index of the ">" that ends a tag whose attribute text starts at `from`, or -1. */
  end(from: number): number {
    const html = this.html;
    const opens: number[] = [];
    const closes: number[] = [];
    let at = from;
    let first = true;
    for (;;) {
      let y: number;
      if (first && at >= this.firstFrom && (this.firstAt === -1 || at <= this.firstAt)) {
        y = this.firstAt;
      } else {
        tagSpecial.lastIndex = at;
        y = tagSpecial.exec(html)?.index ?? -1;
        if (first) {
          this.firstFrom = at;
          this.firstAt = y;
        }
      }
      first = false;
      if (y < 0) break;
      const ch = html[y]!;
      if (ch === '>') return y;
      if (this.dead && this.dead[y]! & 1) break;
      opens.push(y);
      const close = html.indexOf(ch, y + 1);
      if (close < 0) break;
      if (this.dead && this.dead[close]! & 2) break;
      closes.push(close);
      at = close + 1;
    }
    const dead = (this.dead ??= new Uint8Array(html.length));
    for (const y of opens) dead[y]! |= 1;
    for (const c of closes) dead[c]! |= 2;
    return -1;
  }
}

/** What `scanHtml` reports, in order. Attribute text is given by its bounds, so only a caller that needs it pays for it. */
export interface HtmlTokenVisitor {
  text(raw: string): void;
  tag(name: string, closing: boolean, selfClosing: boolean, attrFrom: number, attrEnd: number): void;
}

/** The tokens of `tokenizeHtml`, handed over one by one instead of collected. */
export function scanHtml(html: string, visitor: HtmlTokenVisitor): void {
  const scanner = new TagEndScanner(html);
  let textFrom = 0;
  let pos = 0;
  for (;;) {
    const lt = html.indexOf('<', pos);
    if (lt < 0 || scanner.noTagsFrom(lt)) break;
    tagName.lastIndex = lt + 1;
    const name = tagName.exec(html);
    if (!name) {
      pos = lt + 1;
      continue;
    }
    const attrFrom = tagName.lastIndex;
    const end = scanner.end(attrFrom);
    if (end < 0) {
      pos = lt + 1;
      continue;
    }
    if (lt > textFrom) visitor.text(html.slice(textFrom, lt));
    const tag = name[1]!.toLowerCase();
    visitor.tag(tag, html[lt + 1] === '/', html[end - 1] === '/' || voidTags.has(tag), attrFrom, end);
    pos = textFrom = end + 1;
  }
  if (textFrom < html.length) visitor.text(html.slice(textFrom));
}

export function tokenizeHtml(html: string): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  scanHtml(html, {
    text: (text) => tokens.push({ tag: '#text', text }),
    tag: (tag, closing, selfClosing, attrFrom, attrEnd) =>
      tokens.push({
        tag,
        attrs: closing ? noAttributes : parseHtmlAttributes(html.slice(attrFrom, attrEnd)),
        closing,
        selfClosing,
      }),
  });
  return tokens;
}

const attrNameStart = /[A-Za-z_:]/g;
const attrNameRest = /[A-Za-z0-9_:.-]*/y;
const attrEquals = /\s*=\s*/y;
const attrValue = /"([^"]*)"|'([^']*)'|([^\s"'>]+)/y;

/**
 * name=value pairs of one tag's attribute text; attributes without "=" are
 * ignored and a repeated name keeps its last value. A name must reach "=" from
 * the end of its run of name characters, so every start inside one run succeeds
 * or fails alike and each run is read once.
 */
export function parseHtmlAttributes(text: string): Map<string, string> {
  const attrs = new Map<string, string>();
  let pos = 0;
  for (;;) {
    attrNameStart.lastIndex = pos;
    const start = attrNameStart.exec(text);
    if (!start) break;
    attrNameRest.lastIndex = start.index + 1;
    attrNameRest.exec(text);
    const nameEnd = attrNameRest.lastIndex;
    pos = nameEnd;
    attrEquals.lastIndex = nameEnd;
    if (!attrEquals.exec(text)) continue;
    attrValue.lastIndex = attrEquals.lastIndex;
    const value = attrValue.exec(text);
    if (!value) continue;
    attrs.set(text.slice(start.index, nameEnd).toLowerCase(), decodeEntities(value[1] ?? value[2] ?? value[3] ?? ''));
    pos = attrValue.lastIndex;
  }
  return attrs;
}
