// The preview's HTML made inert before it is shown: no script, no event
// handler, no script address, no meta refresh, whatever the Markdown or an
// imported page holds. The frame's sandbox stops them too; this keeps the
// page harmless even where an engine's sandbox falls short.
import DOMPurify from 'dompurify';

// The library's own address rule, with the host's asset protocol added so
// local images still show.
const allowedUri = /^(?:(?:(?:f|ht)tps?|mailto|tel|callto|sms|cid|xmpp|matrix|asset):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;

export function sanitizePreviewHtml(html: string): string {
  if (html === '') return '';
  return DOMPurify.sanitize(html, {
    ALLOWED_URI_REGEXP: allowedUri,
    // A style element at the very start (the highlight rules) stays in the body.
    FORCE_BODY: true,
    FORBID_TAGS: ['meta', 'base', 'link'],
  });
}
