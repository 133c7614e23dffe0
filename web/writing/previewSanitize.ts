// The preview's HTML made inert before it is shown: no script, no event
// handler, no script address, no meta refresh, whatever the Markdown or an
// imported page holds. The frame's sandbox stops them too; this keeps the
// page harmless even where an engine's sandbox falls short. Links are set up
// so that none loads anything into the frame (previewLinks).
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';
import { fixPreviewLinks } from './previewLinks';

// The library's own address rule, with the host's asset protocol added so
// local images still show.
const allowedUri = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|sms|cid|xmpp|matrix|asset):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;

// A fresh record each time: the library keeps what it is handed.
const previewRules = () => ({
  ALLOWED_URI_REGEXP: allowedUri,
  // A style element at the very start (the highlight rules) stays in the body.
  FORCE_BODY: true,
  FORBID_TAGS: ['meta', 'base', 'link'],
});

let purifier: Purifier | null = null;
let inert: Document | null = null;
let walksInInert = 0;

// The library walks what it sanitises with a node iterator of its document,
// and the engine keeps every such iterator on that document until it is
// collected: moving a node out of a document visits all of them, so with one
// document for a whole article each piece's move into the page cost more
// than sanitising it (most of a 1 MB article's first fill). A fresh document
// every few walks keeps that list short.
const walksPerDocument = 16;

function inertDocument(): Document {
  if (inert === null || walksInInert >= walksPerDocument) {
    inert = document.implementation.createHTMLDocument('').createElement('template').content.ownerDocument;
    walksInInert = 0;
  }
  walksInInert++;
  return inert;
}

// One instance with its settings made once: the preview sanitises a few
// pieces at a time, and reading the settings anew each time would cost more
// than the pieces.
function instance(): Purifier {
  if (purifier === null) {
    purifier = DOMPurify(window);
    // The pieces are sanitised where they were parsed (see below).
    purifier.setConfig({ ...previewRules(), IN_PLACE: true });
  }
  return purifier;
}

let textPurifier: Purifier | null = null;

/**
 * A whole body made inert by the preview's own rules, as text: what the
 * HTML page export saves, so the page opened in a browser runs nothing the
 * preview would not. A leading style element (the highlight rules) stays.
 */
export function sanitizedPreviewHtml(html: string): string {
  if (html === '') return '';
  if (textPurifier === null) textPurifier = DOMPurify(window);
  try {
    return textPurifier.sanitize(html, previewRules()) as string;
  } catch {
    return '';
  }
}

/**
 * Pieces of the preview as sanitised nodes, ready to be put into the page,
 * one fragment a piece. Each piece is parsed once, in a document that shows
 * nothing, loads nothing and runs nothing (a template's), inside an element
 * of its own of the kind it goes into (`context`), and sanitised there with
 * the rules above: the nodes that are shown are the very nodes that were
 * checked, never a serialised copy parsed again. (Sanitising the text
 * instead builds a document of its own for every piece, and the page parses
 * the result a second time: much of a long article's first fill.)
 *
 * The pieces are sanitised together, side by side under one root: the
 * library decides on each node by the node and its parent, so each piece
 * comes out as it would alone, and one walk serves them all. A walk a piece
 * made a node iterator a piece, and so a fresh document every few pieces
 * (above): thousands of documents, about half a gigabyte, for a 1 MB paste.
 */
export function sanitizedPreviewPieces(pieces: readonly string[], context = 'div'): DocumentFragment[] {
  if (pieces.every((html) => html === '')) return pieces.map(() => document.createDocumentFragment());
  const inert = inertDocument();
  const root = inert.createElement('div');
  // Parsed inside the element it goes into, so that an item stays an item and
  // a row a row.
  const holders = pieces.map((html) => {
    const holder = root.appendChild(inert.createElement(context));
    if (html !== '') holder.innerHTML = html;
    return holder;
  });
  try {
    instance().sanitize(root);
  } catch {
    // The library refuses a tree it could not make safe: each piece is tried
    // alone, and the one it refuses shows nothing.
    if (pieces.length > 1) return pieces.map((html) => sanitizedPreviewPiece(html, context));
    return [inert.createDocumentFragment()];
  }
  fixPreviewLinks(root);
  return holders.map((holder) => {
    const fragment = inert.createDocumentFragment();
    // A holder the library took away (it never should: its kind is allowed) leaves its piece empty.
    if (holder.parentNode === root) fragment.append(...holder.childNodes);
    return fragment;
  });
}

/** One piece of the preview as sanitised nodes (sanitizedPreviewPieces). */
export function sanitizedPreviewPiece(html: string, context = 'div'): DocumentFragment {
  return sanitizedPreviewPieces([html], context)[0]!;
}
