// A page that is about to become public on the share-link service is cleaned
// first: the platform filter removes some handlers but is no sanitiser. Its
// look stays (style elements and attributes), and so does the head's charset,
// viewport and title; script, handlers and active addresses go. A meta
// element keeps no http-equiv, so a refresh sends no reader elsewhere.
import createDOMPurify from 'dompurify';

// An instance of its own: the image export's is configured per call too.
const pageSanitizer = createDOMPurify(typeof window === 'undefined' ? undefined : window);

const wholeDocument = /^\s*(<!doctype[^>]*>\s*)?<html[\s>]/i;

export function sanitizeSharePage(html: string): string {
  try {
    if (!wholeDocument.test(html)) {
      return pageSanitizer.sanitize(html, { USE_PROFILES: { html: true }, FORCE_BODY: true });
    }
    const page = pageSanitizer.sanitize(html, {
      USE_PROFILES: { html: true },
      WHOLE_DOCUMENT: true,
      ADD_TAGS: ['meta', 'title'],
      ADD_ATTR: ['charset', 'content'],
    });
    return '<!doctype html>\n' + page;
  } catch {
    return '';
  }
}
