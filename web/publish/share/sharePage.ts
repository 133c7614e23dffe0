// A page that is about to become public on the share-link service is cleaned
// first: the platform filter removes some handlers but is no sanitiser. Its
// look stays (style elements and attributes), and so does the head's charset,
// viewport and title; script, handlers and active addresses go. A meta
// element keeps no http-equiv, so a refresh sends no reader elsewhere.
//
// Nothing of the writer's machine goes out with it: a picture whose address
// is not on the web or inside the page (a path, a file or asset address, an
// address relative to the document) is left out whole, alt text and all, and
// any other such address is dropped from its element. The export inlines
// every local picture it can read before the page gets here.
import createDOMPurify from 'dompurify';

// An instance of its own: the image export's is configured per call too.
const pageSanitizer = createDOMPurify(typeof window === 'undefined' ? undefined : window);

const wholeDocument = /^\s*(<!doctype[^>]*>\s*)?<html[\s>]/i;

const webPicture = /^(?:https?:|\/\/|data:image\/)/i;
const webAddress = /^(?:https?:|\/\/|mailto:|tel:|#)/i;
const addressAttributes = ['src', 'href', 'srcset', 'poster', 'background', 'action', 'formaction', 'cite', 'longdesc', 'data'];

/** The page with every reference to this machine taken out (see above). */
function withoutLocalAddresses(root: ParentNode): void {
  for (const image of Array.from(root.querySelectorAll('img'))) {
    if (!webPicture.test((image.getAttribute('src') ?? '').trim())) image.remove();
  }
  for (const element of Array.from(root.querySelectorAll('*'))) {
    for (const name of addressAttributes) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      // A picture's own source was tested above.
      const kept =
        name === 'srcset'
          ? value.split(',').every((candidate) => webPicture.test(candidate.trim()))
          : (name === 'src' && element.localName === 'img') || webAddress.test(value.trim());
      if (!kept) element.removeAttribute(name);
    }
  }
}

export function sanitizeSharePage(html: string): string {
  try {
    if (!wholeDocument.test(html)) {
      const body = pageSanitizer.sanitize(html, { USE_PROFILES: { html: true }, FORCE_BODY: true, RETURN_DOM_FRAGMENT: true });
      if (!body) return '';
      withoutLocalAddresses(body);
      const holder = document.createElement('div');
      holder.append(body);
      return holder.innerHTML;
    }
    const page = pageSanitizer.sanitize(html, {
      USE_PROFILES: { html: true },
      WHOLE_DOCUMENT: true,
      ADD_TAGS: ['meta', 'title'],
      ADD_ATTR: ['charset', 'content'],
    });
    // Read back in a document that loads and runs nothing.
    const parsed = new DOMParser().parseFromString(page, 'text/html');
    withoutLocalAddresses(parsed);
    return '<!doctype html>\n' + parsed.documentElement.outerHTML;
  } catch {
    return '';
  }
}
