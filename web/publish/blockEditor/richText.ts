// A block's text in a rich-text field. The text is Markdown with inline HTML;
// the field is an editable element whose HTML comes back as the new text. Two
// things stand between them:
//
// - Safety: nothing the document holds becomes live in the page. The field is
//   loaded with markup that DOMPurify has cleaned to a short list of inline
//   elements and attributes (no script, style, frame, form, base, meta, link,
//   no handlers, no javascript: URLs), and what a paste or a drop brings in is
//   cleaned the same way.
// - Meaning: some pieces of Markdown would not survive the HTML parser. An
//   autolink "<https://…>", a code span holding "<" or "&", markup the field
//   does not keep (an iframe, a comment), an entity such as "&#42;" (which the
//   parser would turn into a live "*") or an escape such as "\<" would come
//   back changed, or not at all, after an edit elsewhere in the same field.
//   Each is shown as a small piece of source text that cannot be edited
//   inside (a "chip") and is written back exactly as it was read.
//
// Everything else is ordinary text: "&", "<" and ">" typed in the field come
// back as "&amp;", "&lt;" and "&gt;", which Markdown reads as those characters.

import DOMPurify from 'dompurify';

/** Inline markup that a field shows as it is. */
const keptTags = [
  'a', 'b', 'br', 'code', 'del', 'div', 'em', 'font', 'i', 'img', 'ins', 'kbd', 'mark', 'p', 's', 'small', 'span',
  'strike', 'strong', 'sub', 'sup', 'u',
];
const keptTagSet = new Set(keptTags);
const keptAttributes = ['href', 'title', 'src', 'alt', 'width', 'height', 'style', 'class', 'color', 'face', 'size', 'target', 'rel'];
const keptAttributeSet = new Set(keptAttributes);
/** Elements whose content goes with them when a paste or a drop is cleaned. */
const droppedWithContent = new Set(['script', 'style', 'iframe', 'object', 'embed', 'template', 'noscript', 'title', 'head', 'meta', 'link', 'base', 'form', 'textarea', 'select', 'svg', 'math']);

const purifyConfig = {
  ALLOWED_TAGS: keptTags,
  ALLOWED_ATTR: keptAttributes,
  ALLOW_DATA_ATTR: false,
};

/** The markup DOMPurify leaves of an HTML text, with the field's own short lists. */
export function cleanFieldMarkup(html: string): string {
  return DOMPurify.sanitize(html, purifyConfig) as string;
}

// ---------------------------------------------------------------------------
// Reading the text into pieces. The HTML patterns are CommonMark's, so a
// piece is markup exactly where a Markdown renderer would take it as markup.

const attrName = '[a-zA-Z_:][a-zA-Z0-9:._-]*';
const attrValue = '(?:[^"\'=<>`\\x00-\\x20]+|\'[^\']*\'|"[^"]*")';
const attribute = `(?:\\s+${attrName}(?:\\s*=\\s*${attrValue})?)`;
const OPEN_TAG = new RegExp(`<([A-Za-z][A-Za-z0-9-]*)${attribute}*\\s*\\/?>`, 'y');
const CLOSE_TAG = /<\/([A-Za-z][A-Za-z0-9-]*)\s*>/y;
const OTHER_MARKUP = /<!---?>|<!--(?:[^-]|-[^-]|--[^>])*-->|<[?][\s\S]*?[?]>|<![A-Za-z][^>]*>|<!\[CDATA\[[\s\S]*?\]\]>/y;
const AUTOLINK = /<[A-Za-z][A-Za-z0-9.+-]{1,31}:[^<>\x00-\x20]*>/y;
const EMAIL_LINK = /<[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*>/y;
const ENTITY = /&(?:#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[A-Za-z][A-Za-z0-9]{1,31});/y;
/** Entities whose character, as the field writes it back, Markdown reads the same way. */
const keptEntities = new Set(['&amp;', '&lt;', '&gt;', '&nbsp;', '&quot;']);
/** Characters an HTML serialiser writes as entities. */
const SERIALISED_AS_ENTITY = /[<>&\u00a0]/;

function matchAt(pattern: RegExp, text: string, at: number): string | null {
  pattern.lastIndex = at;
  const m = pattern.exec(text);
  return m ? m[0] : null;
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** The length of the run of backticks at `at`. */
function backtickRun(text: string, at: number): number {
  let n = 0;
  while (text.charCodeAt(at + n) === 0x60) n++;
  return n;
}

/** The end of the code span opened by the run at `at`, or -1 when no run of the same length closes it. */
function codeSpanEnd(text: string, at: number, run: number): number {
  let i = at + run;
  while (i < text.length) {
    const next = text.indexOf('`', i);
    if (next < 0) return -1;
    const n = backtickRun(text, next);
    if (n === run) return next + n;
    i = next + n;
  }
  return -1;
}

export interface FieldContent {
  /** The field's markup, chips standing as `token` + their number + `token`. */
  html: string;
  /** The source text of each chip. */
  chips: string[];
  /** A character the text does not hold, which marks the chips' places. */
  token: string;
}

/** A private-use character that the text does not contain. */
function unusedCharacter(text: string): string {
  for (let c = 0xe000; c <= 0xf8ff; c++) {
    const ch = String.fromCharCode(c);
    if (!text.includes(ch)) return ch;
  }
  // A text holding all 6,400 of them: fall back to a pair no text can hold whole.
  return '\ufdd0';
}

type Piece =
  | { kind: 'plain' | 'chip' | 'escaped'; source: string }
  | { kind: 'tag'; source: string; name: string; closing: boolean };

const voidTags = new Set(['br', 'img']);
const urlAttributes = new Set(['href', 'src']);
const ATTRIBUTE_IN_TAG = new RegExp(`\\s+(${attrName})(?:\\s*=\\s*(${attrValue}))?`, 'g');

/** True when DOMPurify would keep the tag exactly: only listed attributes, no script address. */
function tagKeptAsIs(tag: string): boolean {
  for (const m of tag.matchAll(ATTRIBUTE_IN_TAG)) {
    const name = m[1].toLowerCase();
    if (!keptAttributeSet.has(name)) return false;
    const value = (m[2] ?? '').replace(/^["']|["']$/g, '');
    if (urlAttributes.has(name) && /^\s*(?:javascript|vbscript|data):/i.test(value)) return false;
  }
  return true;
}

/**
 * Kept tags stand as markup only where the HTML parser keeps them as they
 * are written: a tag whose attributes the cleaning would change, an end tag
 * without its start, a start tag never closed or closed out of order become
 * chips, so an edit elsewhere in the field writes them back unchanged.
 */
function balanceTags(pieces: Piece[]): void {
  const open: number[] = [];
  for (let k = 0; k < pieces.length; k++) {
    const piece = pieces[k];
    if (piece.kind !== 'tag') continue;
    if (!piece.closing && !tagKeptAsIs(piece.source)) {
      pieces[k] = { kind: 'chip', source: piece.source };
    } else if (!piece.closing) {
      if (!voidTags.has(piece.name) && !piece.source.endsWith('/>')) open.push(k);
    } else {
      const top = open.length > 0 ? (pieces[open[open.length - 1]] as Extract<Piece, { kind: 'tag' }>) : null;
      if (top && top.name === piece.name) open.pop();
      else pieces[k] = { kind: 'chip', source: piece.source };
    }
  }
  for (const k of open) pieces[k] = { kind: 'chip', source: pieces[k].source };
}

/** Splits a block text into the field's markup and its chips. */
export function toFieldContent(text: string): FieldContent {
  const token = unusedCharacter(text);
  const pieces: Piece[] = [];
  let plainFrom = 0;
  const flush = (to: number) => {
    if (to > plainFrom) pieces.push({ kind: 'plain', source: text.slice(plainFrom, to) });
  };
  const push = (at: number, piece: Piece) => {
    flush(at);
    pieces.push(piece);
    plainFrom = at + piece.source.length;
  };
  const chip = (at: number, source: string) => push(at, { kind: 'chip', source });
  const markup = (at: number, source: string) => push(at, { kind: 'plain', source });
  const escaped = (at: number, source: string) => push(at, { kind: 'escaped', source });
  const tagPiece = (at: number, source: string, name: string) => push(at, { kind: 'tag', source, name, closing: source.startsWith('</') });

  let i = 0;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    if (c === 0x5c /* \ */) {
      const next = text[i + 1];
      if (next === '<' || next === '>' || next === '&') {
        chip(i, text.slice(i, i + 2));
        i += 2;
      } else {
        // Any other escape is plain text for the parser; step over both so
        // an escaped backtick opens no code span.
        escaped(i, text.slice(i, i + (next === undefined ? 1 : 2)));
        i += next === undefined ? 1 : 2;
      }
      continue;
    }
    if (c === 0x60 /* ` */) {
      const run = backtickRun(text, i);
      const end = codeSpanEnd(text, i, run);
      if (end < 0) {
        i += run;
        continue;
      }
      const span = text.slice(i, end);
      if (SERIALISED_AS_ENTITY.test(span)) chip(i, span);
      else escaped(i, span);
      i = end;
      continue;
    }
    if (c === 0x3c /* < */) {
      const link = matchAt(AUTOLINK, text, i) ?? matchAt(EMAIL_LINK, text, i);
      if (link !== null) {
        chip(i, link);
        i += link.length;
        continue;
      }
      const open = matchAt(OPEN_TAG, text, i);
      const close = open === null ? matchAt(CLOSE_TAG, text, i) : null;
      const tag = open ?? close;
      if (tag !== null) {
        const name = tagName(tag);
        if (name !== null && keptTagSet.has(name)) tagPiece(i, tag, name);
        else chip(i, tag);
        i += tag.length;
        continue;
      }
      const other = matchAt(OTHER_MARKUP, text, i);
      if (other !== null) {
        chip(i, other);
        i += other.length;
        continue;
      }
      escaped(i, '<');
      i += 1;
      continue;
    }
    if (c === 0x3e /* > */) {
      escaped(i, '>');
      i += 1;
      continue;
    }
    if (c === 0x26 /* & */) {
      const entity = matchAt(ENTITY, text, i);
      if (entity !== null && keptEntities.has(entity)) markup(i, entity);
      else if (entity !== null) chip(i, entity);
      else escaped(i, '&');
      i += entity?.length ?? 1;
      continue;
    }
    i += 1;
  }
  flush(text.length);
  balanceTags(pieces);
  const chips: string[] = [];
  let html = '';
  for (const piece of pieces) {
    if (piece.kind === 'chip') {
      html += token + chips.length + token;
      chips.push(piece.source);
    } else if (piece.kind === 'escaped') {
      html += escapeText(piece.source);
    } else {
      html += piece.source;
    }
  }
  return { html: cleanFieldMarkup(html), chips, token };
}

function tagName(tag: string): string | null {
  const m = /^<\/?([A-Za-z][A-Za-z0-9-]*)/.exec(tag);
  return m ? m[1].toLowerCase() : null;
}

// ---------------------------------------------------------------------------
// The field's DOM.

const CHIP_ATTRIBUTE = 'data-velmora-chip';

/** Fills the field: the cleaned markup, each chip an element of its own that cannot be edited inside. */
export function fillField(element: HTMLElement, content: FieldContent, nonce: string): void {
  element.innerHTML = content.html;
  if (content.chips.length === 0) return;
  const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if ((node as Text).data.includes(content.token)) texts.push(node as Text);
  }
  const pattern = new RegExp(`${content.token}(\\d+)${content.token}`, 'g');
  for (const node of texts) {
    const data = node.data;
    const parts = element.ownerDocument.createDocumentFragment();
    let last = 0;
    for (const m of data.matchAll(pattern)) {
      const k = Number(m[1]);
      if (m.index > last) parts.append(data.slice(last, m.index));
      const chip = element.ownerDocument.createElement('span');
      chip.setAttribute(CHIP_ATTRIBUTE, `${nonce}:${k}`);
      chip.setAttribute('contenteditable', 'false');
      chip.className = 'rounded bg-surface-muted px-0.5 font-mono text-[0.9em] text-ink-muted';
      chip.textContent = content.chips[k] ?? '';
      parts.append(chip);
      last = m.index + m[0].length;
    }
    if (last < data.length) parts.append(data.slice(last));
    node.replaceWith(parts);
  }
}

/** The field's content as a block text: its HTML, each chip of this field written back as its source. */
export function readField(element: HTMLElement, chips: readonly string[], nonce: string): string {
  const chipNodes = element.querySelectorAll(`[${CHIP_ATTRIBUTE}^="${nonce}:"]`);
  if (chipNodes.length === 0) return element.innerHTML;
  const copy = element.cloneNode(true) as HTMLElement;
  const token = unusedCharacter(element.innerHTML);
  for (const node of copy.querySelectorAll(`[${CHIP_ATTRIBUTE}^="${nonce}:"]`)) {
    const k = Number(node.getAttribute(CHIP_ATTRIBUTE)!.slice(nonce.length + 1));
    node.replaceWith(copy.ownerDocument.createTextNode(token + k + token));
  }
  return copy.innerHTML.replace(new RegExp(`${token}(\\d+)${token}`, 'g'), (_, k: string) => chips[Number(k)] ?? '');
}

/** True when the field shows nothing: no text, no picture, no chip. */
export function fieldIsEmpty(element: HTMLElement): boolean {
  return (element.textContent ?? '') === '' && element.querySelector('img') === null;
}

const unsafeUrl = /^\s*(?:javascript|vbscript|data):/i;

/**
 * Cleans what the editing itself put into the field (a drop of markup from
 * another program) in place, so the caret stays where it is: elements off the
 * list are unwrapped (or removed with their content), attributes off the list,
 * handlers and script URLs removed. Chips of this field are left alone.
 */
export function scrubField(element: HTMLElement, nonce: string): void {
  const all = Array.from(element.querySelectorAll('*'));
  for (const node of all) {
    // Gone with an element removed before it.
    if (!element.contains(node)) continue;
    if (node.getAttribute(CHIP_ATTRIBUTE)?.startsWith(`${nonce}:`)) continue;
    const name = node.tagName.toLowerCase();
    if (!keptTagSet.has(name)) {
      if (droppedWithContent.has(name)) node.remove();
      else node.replaceWith(...Array.from(node.childNodes));
      continue;
    }
    for (const attr of Array.from(node.attributes)) {
      const n = attr.name.toLowerCase();
      if (!keptAttributeSet.has(n) || ((n === 'href' || n === 'src') && unsafeUrl.test(attr.value) && !/^\s*data:image\//i.test(attr.value))) {
        node.removeAttribute(attr.name);
      }
    }
  }
}
