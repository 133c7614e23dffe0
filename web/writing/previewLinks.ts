// Links in the preview page. The page is an inline document of a sandboxed
// frame in which nothing runs (not even a listener the application adds), and
// its addresses resolve against the application's own page: following an
// in-page link ("#second") loaded the application into the frame. So the
// links are set up before they are shown:
// - an in-page link points at the frame's own document ("about:srcdoc#…"),
//   which the engine follows by scrolling to the target, not by loading;
// - headings get an id from their text as common Markdown tools make heading
//   anchors (lower case, spaces as hyphens, punctuation dropped), since the
//   platform's styling keeps no ids of its own; an id already there stays;
// - any other link opens nothing in the frame: it targets a new window, which
//   the sandbox does not allow.

/** The anchor name common Markdown tools give a heading. */
export function headingSlug(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\p{M}\s_-]/gu, '')
    .replace(/\s/g, '-');
}

export const frameDocumentUrl = 'about:srcdoc';

/** Sets up the headings and links under the root as the preview shows them. */
export function fixPreviewLinks(root: Element): void {
  for (const heading of root.querySelectorAll('h1, h2, h3, h4, h5, h6')) {
    if (heading.id !== '') continue;
    const slug = headingSlug(heading.textContent ?? '');
    if (slug !== '') heading.id = slug;
  }
  for (const anchor of root.querySelectorAll('a[href]')) {
    const href = anchor.getAttribute('href') ?? '';
    if (href.startsWith('#')) {
      anchor.setAttribute('href', frameDocumentUrl + href);
      anchor.removeAttribute('target');
    } else {
      anchor.setAttribute('target', '_blank');
    }
  }
}
