// The sanitiser of everything the long-image export draws. Its result is
// placed inside an SVG image, an XML document, so it comes back as XHTML:
// the input is parsed as HTML (Markdown output leaves br, hr and img
// unclosed), cleaned, and the cleaned tree serialised as XML.
import createDOMPurify from 'dompurify';

export const htmlSanitizer = createDOMPurify(typeof window === 'undefined' ? undefined : window);

const xhtmlNamespace = 'http://www.w3.org/1999/xhtml';

// Characters XML 1.0 does not allow anywhere, and halves of surrogate pairs
// standing alone. The HTML parser keeps them (a stray form feed in a
// paragraph), but one of them would leave the whole SVG undecodable.
const notXmlCharacters =
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function withoutNonXmlCharacters(text: string): string {
  return text.replace(notXmlCharacters, '');
}

/** The children of a node written as XHTML, without a namespace declaration of their own. */
function childrenAsXhtml(fragment: DocumentFragment): string {
  const holder = document.createElementNS(xhtmlNamespace, 'div');
  holder.append(fragment);
  if (!holder.hasChildNodes()) return '';
  const written = new XMLSerializer().serializeToString(holder);
  const open = `<div xmlns="${xhtmlNamespace}">`;
  if (!written.startsWith(open) || !written.endsWith('</div>')) return '';
  return withoutNonXmlCharacters(written.slice(open.length, -'</div>'.length));
}

/**
 * HTML elements and attributes only (no SVG or MathML). A leading style
 * element stays: without FORCE_BODY the parser would move it into the head,
 * where it is lost, and the code colours with it.
 */
export function sanitizeHtml(html: string): string {
  try {
    const fragment = htmlSanitizer.sanitize(html, {
      USE_PROFILES: { html: true },
      FORCE_BODY: true,
      RETURN_DOM_FRAGMENT: true,
    });
    if (!fragment) return '';
    // Inside an SVG image the engine decodes a large picture only after the
    // image has been drawn, so the long image showed its text and lost the
    // picture; a picture that asks to be decoded at once is there at the
    // first draw.
    for (const image of Array.from(fragment.querySelectorAll('img'))) image.setAttribute('decoding', 'sync');
    return childrenAsXhtml(fragment);
  } catch {
    return '';
  }
}
