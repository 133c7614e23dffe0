// Cuts an HTML text into its top-level pieces: a cut follows each line feed
// that stands outside every element (the renderer and the converter put one
// after each top-level block). A piece is kept whole where the HTML leaves an
// element open; joined, the pieces are the text again.

const voidElements = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
const rawTextElements = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'noscript', 'iframe', 'noembed', 'noframes']);

function isNameChar(code: number): boolean {
  return (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57) || code === 45 || code === 58;
}

/** The end of the tag that starts at `start` ("<"), quotes in attributes included; the text's length when it never ends. */
function tagEnd(html: string, start: number): number {
  let quote = 0;
  for (let i = start + 1; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === 62) {
      return i + 1;
    }
  }
  return html.length;
}

export function splitTopLevel(html: string): string[] {
  const pieces: string[] = [];
  let depth = 0;
  let pieceStart = 0;
  let i = 0;
  const n = html.length;
  while (i < n) {
    const c = html.charCodeAt(i);
    if (c === 10) {
      i++;
      if (depth === 0) {
        pieces.push(html.slice(pieceStart, i));
        pieceStart = i;
      }
      continue;
    }
    if (c !== 60) {
      i++;
      continue;
    }
    if (html.startsWith('<!--', i)) {
      const end = html.indexOf('-->', i + 4);
      i = end === -1 ? n : end + 3;
      continue;
    }
    const closing = html.charCodeAt(i + 1) === 47;
    let j = i + (closing ? 2 : 1);
    const nameStart = j;
    while (j < n && isNameChar(html.charCodeAt(j))) j++;
    if (j === nameStart) {
      // "<" that starts no tag ("a < b", "<!doctype>", "<?x>") is text or a declaration.
      i = html.charCodeAt(i + 1) === 33 || html.charCodeAt(i + 1) === 63 ? tagEnd(html, i) : i + 1;
      continue;
    }
    const name = html.slice(nameStart, j).toLowerCase();
    const end = tagEnd(html, i);
    if (closing) {
      if (depth > 0) depth--;
      i = end;
      continue;
    }
    const selfClosing = html.charCodeAt(end - 2) === 47;
    if (rawTextElements.has(name)) {
      // Their content is text up to their own end tag.
      const closeTag = new RegExp(`</${name}`, 'gi');
      closeTag.lastIndex = end;
      const close = closeTag.exec(html);
      i = close === null ? n : tagEnd(html, close.index);
      continue;
    }
    if (!voidElements.has(name) && !selfClosing) depth++;
    i = end;
  }
  if (pieceStart < n) pieces.push(html.slice(pieceStart));
  return pieces;
}
