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
let piecesInInert = 0;

// The library walks each piece with a node iterator of the piece's document,
// and the engine keeps every such iterator on that document until it is
// collected: moving a node out of a document visits all of them, so with one
// document for a whole article each piece's move into the page cost more
// than sanitising it (most of a 1 MB article's first fill). A fresh document
// every few pieces keeps that list short.
const piecesPerDocument = 16;

function inertDocument(): Document {
  if (inert === null || piecesInInert >= piecesPerDocument) {
    inert = document.implementation.createHTMLDocument('').createElement('template').content.ownerDocument;
    piecesInInert = 0;
  }
  piecesInInert++;
  return inert;
}

// One instance with its settings made once: the preview sanitises piece by
// piece, and reading the settings anew for each piece would cost more than
// the piece.
function instance(): Purifier {
  if (purifier === null) {
    purifier = DOMPurify(window);
    // The piece is sanitised where it was parsed (see below).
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
 * One piece of the preview as sanitised nodes, ready to be put into the page.
 * The piece is parsed once, in a document that shows nothing, loads nothing
 * and runs nothing (a template's), and sanitised there with the rules above:
 * the nodes that are shown are the very nodes that were checked, never a
 * serialised copy parsed again. (Sanitising the text instead builds a
 * document of its own for every piece, and the page parses the result a
 * second time: much of a long article's first fill.)
 */
export function sanitizedPreviewPiece(html: string, context = 'div'): DocumentFragment {
  if (html === '') return document.createDocumentFragment();
  const inert = inertDocument();
  // Parsed inside the element it goes into, so that an item stays an item and
  // a row a row.
  const holder = inert.createElement(context);
  const fragment = inert.createDocumentFragment();
  holder.innerHTML = html;
  try {
    instance().sanitize(holder);
  } catch {
    // The library refuses a tree it could not make safe: the piece shows nothing.
    return fragment;
  }
  fixPreviewLinks(holder);
  fragment.append(...holder.childNodes);
  return fragment;
}
