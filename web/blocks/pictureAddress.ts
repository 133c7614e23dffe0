// The one way a picture's address is written into the document. A file name
// is outside input: a space ends a plain destination, "<" or ">" an angle
// one, a ")" the image line of the block model, and a "%" followed by two
// hex digits would be read as an escape by everything that shows the picture
// (the renderer writes addresses percent-encoded and the readers decode
// them). So a path's "%" and ")" are written as their escapes ("%25",
// "%29"; a web address keeps its own escapes and only its ")" is written
// so), backslashes that would escape are doubled, the destination stands in
// angle brackets (with "<" and ">" escaped) whenever it holds white space or
// a bracket (an inserted image line always, as the insert commands write
// them), and an address with a line break, which no destination can hold, is
// refused.

const lineBreak = /\r\n|[\r\n\u2028\u2029]/;
const lineBreaks = new RegExp(lineBreak.source, 'g');

// A scheme of two letters or more ("https:", "file:", "data:"), so "C:" is a path.
const scheme = /^[A-Za-z][A-Za-z0-9+.-]+:/;

// Inside "<…>" a backslash escapes only ASCII punctuation, so one that stands
// before punctuation or at the end is doubled; "C:\out\a.png" stays as it is.
// The class is "!" to "/", ":" to "@", "[" to the backtick (\x60, so no
// plain-text reader takes it for a template literal) and "{" to "~".
const escapingBackslash = /\\(?=[!-/:-@[-\x60{-~]|$)/g;
const escapedPunctuation = /\\([!-/:-@[-\x60{-~])/g;

// What a destination without angle brackets may hold.
const plainDestination = /^[^\s<>()\x00-\x1f\x7f]+$/;

export interface DestinationOptions {
  /** Angle brackets even where the address needs none. */
  angle?: boolean;
}

/** The destination of an image line for the address; '' for an empty address, null when it holds a line break. */
export function pictureDestination(address: string, options: DestinationOptions = {}): string | null {
  if (address === '') return '';
  if (lineBreak.test(address)) return null;
  const encoded = (scheme.test(address) ? address : address.replace(/%/g, '%25')).replace(/\)/g, '%29').replace(escapingBackslash, '\\\\');
  if (!options.angle && plainDestination.test(encoded)) return encoded;
  return '<' + encoded.replace(/[<>]/g, (c) => '\\' + c) + '>';
}

/** The destination as the renderer reads it: the angle brackets off and the backslash escapes undone, percent escapes kept. */
export function destinationText(destination: string): string {
  const t = destination.trim();
  const inner = t.length > 1 && t.startsWith('<') && t.endsWith('>') ? t.slice(1, -1) : t;
  return inner.replace(escapedPunctuation, '$1');
}

/**
 * The address a destination names, as the document's readers take it: the
 * angle brackets off, escapes undone, and a path's percent escapes decoded
 * (a malformed one leaves the path as written). `pictureDestination` of it
 * names the same picture again.
 */
export function pictureAddress(destination: string): string {
  const t = destination.trim();
  const inner = t.length > 1 && t.startsWith('<') && t.endsWith('>') ? t.slice(1, -1) : t;
  const text = inner.replace(escapedPunctuation, '$1');
  // A web address keeps its escapes; only the ")" written as one comes back.
  if (scheme.test(text)) return text.replace(/%29/g, ')');
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** Alternative text that stays inside its brackets: line breaks become spaces, "\\", "[" and "]" are escaped. */
export function pictureAltText(text: string): string {
  return text.replace(lineBreaks, ' ').replace(/[\\[\]]/g, (c) => '\\' + c);
}

/** "![alt](<address>)", or null when the address holds a line break. */
export function pictureMarkdown(alt: string, address: string): string | null {
  const destination = pictureDestination(address, { angle: true });
  return destination === null ? null : `![${pictureAltText(alt)}](${destination})`;
}
