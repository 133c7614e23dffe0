// The preview's HTML made inert before it is shown: no script, no event
// handler, no script address, no meta refresh, whatever the Markdown or an
// imported page holds. The frame's sandbox stops them too; this keeps the
// page harmless even where an engine's sandbox falls short.
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';

// The library's own address rule, with the host's asset protocol added so
// local images still show.
const allowedUri = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|sms|cid|xmpp|matrix|asset):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;

let purifier: Purifier | null = null;

// One instance with its settings made once: the preview sanitises piece by
// piece, and reading the settings anew for each piece would cost more than
// the piece.
function instance(): Purifier {
  if (purifier === null) {
    purifier = DOMPurify(window);
    purifier.setConfig({
      ALLOWED_URI_REGEXP: allowedUri,
      // A style element at the very start (the highlight rules) stays in the body.
      FORCE_BODY: true,
      FORBID_TAGS: ['meta', 'base', 'link'],
    });
  }
  return purifier;
}

export function sanitizePreviewHtml(html: string): string {
  if (html === '') return '';
  return instance().sanitize(html);
}
