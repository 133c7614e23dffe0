// HTML (a pasted fragment, a saved page or an extracted article body) to the
// Markdown that the editor and the renderer read: one pass over the tokens of
// `tokenizeHtml`, no document tree. Nothing survives a call, and no input throws.
//
// One piece: the writer is a single state machine over the token stream. The
// pending line, the open list levels, quotes, tables, links and code spans all
// decide together what the next token writes (a code mark pairs only within
// its paragraph, a list item's text waits for its marker), so the rules read
// and change one shared state; the escapes (markdownEscape.ts) and the address
// rules (safeAddress.ts) are apart.
import { decodeEntities, decodeTextEntities } from './entities';
import { type HtmlTokenVisitor, parseHtmlAttributes, scanHtml } from './htmlTokens';
import { escapeDestination, escapeLabel, escapeLineStart, escapeMarkdownInline } from './markdownEscape';
import { safeAddress } from './safeAddress';

/** Dropped together with everything inside them. */
export const skippedTags: ReadonlySet<string> = new Set([
  'script', 'style', 'noscript', 'template', 'svg', 'iframe', 'canvas', 'video', 'audio', 'object', 'form',
  'button', 'select', 'option', 'nav', 'footer', 'header', 'aside', 'input', 'textarea', 'label',
]);

/** Only their end tags matter: each ends the pending text and adds a blank line. */
export const paragraphTags: ReadonlySet<string> = new Set(['p', 'div', 'section', 'article', 'main', 'figure']);

export const headingMarkers: ReadonlyMap<string, string> = new Map([
  ['h1', '# '],
  ['h2', '## '],
  ['h3', '### '],
  ['h4', '#### '],
  ['h5', '##### '],
  ['h6', '###### '],
]);

/** Stands for a br in the pending text until the line is written, then becomes a Markdown hard break. */
export const hardBreakSentinel = '\u0001';

// The backtick is written \x60 in patterns, so no plain-text reader takes it for a template literal.
const backtickRuns = /\x60{3,}/g;
/** What makes a code span unclean: a code mark, a line end or a hard break inside it. */
const uncleanInSpan = /[\x60\n\u0001]/;

const lazyImageAttributes = ['data-src', 'data-original', 'data-actualsrc', 'src'];

/** Lazy-loading pages keep the real address in a data attribute and a placeholder in src. */
export function imageSource(attrs: ReadonlyMap<string, string>): string {
  for (const name of lazyImageAttributes) {
    const value = attrs.get(name);
    if (value !== undefined && value.trim() !== '') return value;
  }
  return '';
}

/**
 * Nesting past this adds no further indentation or quote marks. The renderer
 * nests no deeper either, and without a bound a page of a few thousand nested
 * lists would give every line a prefix as long as the page.
 */
export const maxIndentLevels = 100;

interface ListLevel {
  ordered: boolean;
  /** The next number of an ordered list; 0 for a bulleted one. */
  index: number;
}

/** The number a list starts at: leading digits after optional spaces and sign, else 1. */
function listStart(attrs: ReadonlyMap<string, string>): number {
  const m = /^\s*([+-]?)(\d+)/.exec(attrs.get('start') ?? '');
  if (!m) return 1;
  const n = Number(m[2]);
  return m[1] === '-' ? -n : n;
}

/**
 * A fence longer than any backtick run in the code, so a run of three or more
 * inside it cannot end the block early and let the rest be read as Markdown.
 */
function fenceFor(code: string): string {
  let longest = 0;
  for (const run of code.match(backtickRuns) ?? []) longest = Math.max(longest, run.length);
  return '`'.repeat(longest >= 3 ? longest + 1 : 3);
}

/**
 * Comments and declarations in a text run: the browser never showed them. Those
 * the run begins with (after optional white space) go, and a run whose first one
 * never ends goes whole; complete comments further in go too, because one kept at
 * the start of a Markdown line would open a raw HTML block that no escaping reaches.
 */
function withoutComments(run: string): string {
  let out = '';
  let pos = 0;
  for (;;) {
    let start = pos;
    while (start < run.length && /\s/.test(run[start]!)) start++;
    if (!run.startsWith('<!', start)) break;
    out += run.slice(pos, start);
    const end = run.startsWith('<!--', start) ? run.indexOf('-->', start + 2) + 3 : run.indexOf('>', start) + 1;
    if (end <= 2) return out;
    pos = end;
  }
  for (;;) {
    const open = run.indexOf('<!--', pos);
    if (open < 0) break;
    const close = run.indexOf('-->', open + 2);
    if (close < 0) break;
    out += run.slice(pos, open);
    pos = close + 3;
  }
  return pos === 0 ? run : out + run.slice(pos);
}

// Both are written without patterns that end in "$" or in a character after
// a run: such a pattern rescans a long run of white space from each of its
// characters (a page of line feeds with one br in it took seconds).

/** The code text without the line feeds that open and end it. */
function withoutOuterLineFeeds(code: string): string {
  let from = 0;
  let to = code.length;
  while (from < to && code[from] === '\n') from++;
  while (to > from && code[to - 1] === '\n') to--;
  return code.slice(from, to);
}

/** White space before each hard-break sentinel removed, and each sentinel made two spaces. */
function hardBreaks(text: string): string {
  const pieces = text.split(hardBreakSentinel);
  for (let i = 0; i < pieces.length - 1; i++) pieces[i] = pieces[i]!.trimEnd();
  return pieces.join('  ');
}

/** Marks a link whose target was dropped, so its end tag writes nothing. */
const unsafeLink = '\u0000unsafe';

class MarkdownWriter implements HtmlTokenVisitor {
  private readonly outputLines: string[] = [];
  private pendingText = '';
  private pendingMarker = '';
  private linkTarget: string | null = null;
  private readonly listStack: ListLevel[] = [];
  private quoteDepth = 0;
  private openTable: { rows: string[][] } | null = null;
  private cellText = '';
  private codeLanguage: string | null = null;
  private codeText = '';
  private skipDepth = 0;
  private skipTag: string | null = null;
  // An inline code span being read: its text is kept apart until the end tag
  // shows whether the span closes cleanly. Only then may a "<" in it stay raw,
  // since the renderer shows a code span's text as it is.
  private spanOpen = false;
  private spanText = '';
  // A code mark that pairs with nothing stands in the pending text, or in the
  // lines written since the last blank line: a later span on the same paragraph
  // could pair with it instead of with its own mark.
  private strayInPending = false;
  private strayInLines = false;
  // Where the last span that closed cleanly stands in the pending text: its
  // text and its closing mark.
  private cleanSpan: { from: number; to: number } | null = null;
  // The open span continues that one, whose text was this long (else -1).
  private rejoined = -1;

  // The attribute text of the tag being handled, parsed only when a rule reads it.
  private attrFrom = 0;
  private attrEnd = 0;
  private closingTag = false;

  constructor(
    private readonly html: string,
    private readonly baseUrl: string | null,
  ) {}

  private attrs(): ReadonlyMap<string, string> {
    return parseHtmlAttributes(this.closingTag ? '' : this.html.slice(this.attrFrom, this.attrEnd));
  }

  text(raw: string): void {
    if (this.skipDepth > 0) return;
    if (this.codeLanguage !== null) {
      this.codeText += raw;
      return;
    }
    const run = withoutComments(raw);
    if (run === '') return;
    if (this.openTable) {
      this.cellText += escapeMarkdownInline(decodeTextEntities(run));
    } else if (this.spanOpen) {
      this.spanText += escapeMarkdownInline(decodeEntities(run));
    } else {
      this.pendingText += escapeMarkdownInline(decodeTextEntities(run));
    }
  }

  tag(tag: string, closing: boolean, selfClosing: boolean, attrFrom: number, attrEnd: number): void {
    this.attrFrom = attrFrom;
    this.attrEnd = attrEnd;
    this.closingTag = closing;
    if (this.skipDepth > 0) {
      if (tag === this.skipTag) {
        if (closing) {
          this.skipDepth -= 1;
          if (this.skipDepth === 0) this.skipTag = null;
        } else if (!selfClosing) {
          this.skipDepth += 1;
        }
      }
      return;
    }
    if (!closing && skippedTags.has(tag)) {
      if (!selfClosing) {
        this.skipDepth = 1;
        this.skipTag = tag;
      }
      return;
    }
    if (this.codeLanguage !== null) {
      this.tagInPre(tag, closing);
      return;
    }
    if (tag === 'pre' && !closing) {
      this.endPending();
      this.codeLanguage = '';
      this.codeText = '';
      return;
    }
    if (tag === 'br') {
      if (this.openTable) this.cellText += ' ';
      else this.inline(`${hardBreakSentinel}\n`);
      return;
    }
    if (tag === 'img') {
      const attrs = this.attrs();
      const address = safeAddress(imageSource(attrs), 'image', this.baseUrl);
      if (address === null) return;
      const image = `![${escapeLabel(decodeEntities(attrs.get('alt') ?? ''))}](${escapeDestination(address)})`;
      if (this.openTable) this.cellText += image;
      else this.inline(image);
      return;
    }
    if (tag === 'hr') {
      this.endPending();
      this.outputLines.push('---');
      this.blankLine();
      return;
    }
    if (tag === 'table') {
      if (closing) {
        this.writeTable();
        return;
      }
      while (this.listStack.length > 0) this.closeList();
      this.endPending();
      // A table opened inside another: the outer one is written with the cells
      // read so far, which would otherwise be lost when it is replaced.
      const outer = this.openTable?.rows;
      if (outer && outer.length > 0 && this.cellText.trim() !== '') outer[outer.length - 1]!.push(this.cellText);
      this.writeTable();
      this.openTable = { rows: [] };
      return;
    }
    if (this.openTable) {
      const rows = this.openTable.rows;
      if (tag === 'tr' && !closing) rows.push([]);
      if (tag === 'td' || tag === 'th') {
        if (closing && rows.length > 0) rows[rows.length - 1]!.push(this.cellText);
        this.cellText = '';
      }
      return;
    }
    this.blockOrInline(tag, closing);
  }

  private tagInPre(tag: string, closing: boolean): void {
    if (tag === 'pre' && closing) {
      const code = withoutOuterLineFeeds(decodeEntities(this.codeText));
      this.writeCode(this.codeLanguage ?? '', code);
      this.codeLanguage = null;
      this.codeText = '';
      this.blankLine();
      return;
    }
    if (tag === 'code') {
      if (!closing) this.codeLanguage = /(?:language|lang)-([a-z0-9+#]+)/i.exec(this.attrs().get('class') ?? '')?.[1] ?? '';
      return;
    }
    this.codeText += closing ? `</${tag}>` : `<${tag}>`;
  }

  private blockOrInline(tag: string, closing: boolean): void {
    switch (tag) {
      case 'ul':
      case 'ol':
        if (closing) {
          this.closeList();
        } else {
          this.endPending();
          this.listStack.push(tag === 'ol' ? { ordered: true, index: listStart(this.attrs()) } : { ordered: false, index: 0 });
        }
        return;
      case 'li': {
        this.endPending();
        if (closing) return;
        const list = this.listStack[this.listStack.length - 1];
        if (list?.ordered) {
          this.pendingMarker = `${list.index}. `;
          list.index += 1;
        } else {
          this.pendingMarker = '- ';
        }
        return;
      }
      case 'blockquote':
        this.endPending();
        if (closing) {
          this.quoteDepth = Math.max(0, this.quoteDepth - 1);
          this.blankLine();
        } else {
          this.quoteDepth += 1;
        }
        return;
      case 'strong':
      case 'b':
        this.inline('**');
        return;
      case 'em':
      case 'i':
        this.inline('*');
        return;
      case 'del':
      case 's':
        this.inline('~~');
        return;
      case 'code':
        this.codeMark(closing);
        return;
      case 'a':
        if (closing) {
          // A target that is not safe to follow leaves its text as plain text.
          const target = this.linkTarget;
          if (target !== null && target !== unsafeLink) this.inline(target !== '' ? `](${escapeDestination(target)})` : ']');
          this.linkTarget = null;
        } else {
          const href = this.attrs().get('href') ?? '';
          const target = href.trim() === '' ? '' : safeAddress(href, 'link', this.baseUrl);
          this.linkTarget = target ?? unsafeLink;
          if (target !== null) this.inline('[');
        }
        return;
    }
    const heading = headingMarkers.get(tag);
    if (heading !== undefined) {
      this.endPending();
      if (closing) this.blankLine();
      else this.pendingMarker = heading;
      return;
    }
    if (paragraphTags.has(tag) && closing) {
      this.endPending();
      this.blankLine();
    }
  }

  private inline(text: string): void {
    if (this.spanOpen) this.spanText += text;
    else this.pendingText += text;
  }

  private codeMark(closing: boolean): void {
    if (!closing) {
      const before = this.cleanSpanAtEnd();
      if (this.spanOpen) {
        // A span inside a span: its mark lands in the text, which marks the outer one unclean.
        this.spanText += '`';
      } else if (before !== null) {
        // Right after a span that closed cleanly: the two are one span (as
        // the page shows them), for two marks side by side are one run.
        const { from, to } = before;
        this.spanText = this.pendingText.slice(from, to - 1);
        this.pendingText = this.pendingText.slice(0, from);
        this.rejoined = this.spanText.length;
        this.cleanSpan = null;
        this.spanOpen = true;
      } else {
        this.pendingText += '`';
        this.spanOpen = true;
        this.spanText = '';
      }
      return;
    }
    if (!this.spanOpen) {
      this.beforeMark();
      this.pendingText += '`';
      this.strayInPending = true;
      return;
    }
    const clean = !this.strayInPending && !this.strayInLines && !uncleanInSpan.test(this.spanText);
    if (!clean) this.strayInPending = true;
    const from = this.pendingText.length;
    this.pendingText += (clean ? this.spanText : this.spanText.replace(/</g, '&lt;')) + '`';
    this.cleanSpan = clean ? { from, to: this.pendingText.length } : null;
    this.spanOpen = false;
    this.spanText = '';
    this.rejoined = -1;
  }

  // The clean span the pending text ends with, its closing mark last.
  private cleanSpanAtEnd(): { from: number; to: number } | null {
    return this.cleanSpan !== null && this.cleanSpan.to === this.pendingText.length ? this.cleanSpan : null;
  }

  // A stray mark written right against a clean span's closing mark joins it
  // into a longer run, which then closes nothing: the span's text would be
  // read as markup of the page's own. Its text is escaped as an unclean
  // span's is, and later spans are no longer sure of their pairing either.
  private beforeMark(): void {
    const span = this.cleanSpanAtEnd();
    if (span === null) return;
    const text = this.pendingText.slice(span.from, span.to);
    this.pendingText = this.pendingText.slice(0, span.from) + text.replace(/</g, '&lt;');
    this.cleanSpan = null;
    this.strayInPending = true;
  }

  private prefix(): string {
    const lists = Math.min(Math.max(0, this.listStack.length - 1), maxIndentLevels);
    return '  '.repeat(lists) + '> '.repeat(Math.min(this.quoteDepth, maxIndentLevels));
  }

  private blankLine(): void {
    const lines = this.outputLines;
    if (lines.length > 0 && lines[lines.length - 1] !== '') lines.push('');
    this.strayInLines = false;
  }

  private closeList(): void {
    this.listStack.pop();
    this.blankLine();
  }

  private endPending(): void {
    if (this.spanOpen && this.rejoined === this.spanText.length) {
      // A span that never closed, with nothing in it, after one that did: that one stays as it was.
      this.pendingText += this.spanText + '`';
      this.spanOpen = false;
      this.spanText = '';
    } else if (this.spanOpen) {
      // A span that never closed: its mark pairs with nothing, so its text is ordinary text.
      this.pendingText += this.spanText.replace(/</g, '&lt;');
      this.spanOpen = false;
      this.spanText = '';
      this.strayInPending = true;
    }
    if (this.strayInPending) this.strayInLines = true;
    this.strayInPending = false;
    // Runs that are already one plain space are left alone: long texts hold many.
    let text = this.pendingText.replace(/ [^\S\n]+|[^\S \n][^\S\n]*/g, ' ').replace(/^ | $/g, '');
    if (text.includes('\n\n')) text = text.replace(/\n{2,}/g, '\n');
    if (text.includes(hardBreakSentinel)) text = hardBreaks(text);
    const marker = this.pendingMarker;
    this.pendingText = '';
    this.cleanSpan = null;
    this.rejoined = -1;
    this.pendingMarker = '';
    const prefix = this.prefix();
    if (text === '') {
      if (marker.trim() !== '') this.outputLines.push(prefix + marker);
      return;
    }
    const pieces = text.split('\n');
    for (let i = 0; i < pieces.length; i++) {
      this.outputLines.push(prefix + (i === 0 ? marker : '') + escapeLineStart(pieces[i]!));
    }
  }

  private writeCode(language: string, code: string): void {
    const fence = fenceFor(code);
    this.outputLines.push(fence + language, code, fence);
  }

  private writeTable(): void {
    const table = this.openTable;
    this.openTable = null;
    if (!table || table.rows.length === 0) return;
    // The cells were decoded when their text was added; decoding again would turn
    // text such as "&lt;" that the page showed back into markup.
    const cell = (text: string) => text.replace(/\|/g, '\\|').replace(/[^\S\n]+/g, ' ').trim();
    const { rows } = table;
    if (rows.length === 1) {
      const text = cell(rows[0]!.join(' '));
      if (text !== '') this.outputLines.push(this.prefix() + escapeLineStart(text));
      this.blankLine();
      return;
    }
    // Counted in a loop: spreading a list of 200,000 rows into one call overflows the stack.
    let columns = 0;
    for (const row of rows) columns = Math.max(columns, row.length);
    const line = (cells: string[]) => `| ${cells.join(' | ')} |`;
    const padded = (row: string[]) => Array.from({ length: columns }, (_, i) => cell(row[i] ?? ''));
    this.outputLines.push(line(padded(rows[0]!)), line(Array.from({ length: columns }, () => '---')));
    for (const row of rows.slice(1)) this.outputLines.push(line(padded(row)));
    this.blankLine();
  }

  finish(): string {
    if (this.codeLanguage !== null) {
      this.writeCode('', decodeEntities(this.codeText).trim());
      this.codeLanguage = null;
    }
    if (this.openTable) this.writeTable();
    this.endPending();
    return `${this.outputLines.join('\n').replace(/\n{3,}/g, '\n\n').trim()}\n`;
  }
}

export interface HtmlToMarkdownOptions {
  /** The page's address: relative picture and link addresses are made absolute against it. */
  baseUrl?: string;
}

/**
 * Markdown for an HTML text: trimmed and ended by one line break, a lone line
 * break when nothing in it converts, and an empty text for input that is not
 * text or is blank.
 */
export function htmlToMarkdown(html: unknown, options: HtmlToMarkdownOptions = {}): string {
  if (typeof html !== 'string' || html.trim() === '') return '';
  const text = html.replace(/\r\n?/g, '\n');
  const writer = new MarkdownWriter(text, options.baseUrl ?? null);
  scanHtml(text, writer);
  return writer.finish();
}
