// Link and picture addresses: only schemes that are safe to follow survive.
// A page's "javascript:", "vbscript:" or "data:text/html" target would become
// a live link in the document and in every page made from it.
const safeLinkSchemes = new Set(['http', 'https', 'mailto', 'tel']);
const safeImageSchemes = new Set(['http', 'https', 'file']);
const dataImage = /^data:image\/(?:png|gif|jpe?g|webp|bmp|avif);/i;
const localPath = /^[A-Za-z]:[\\/]/;
// Engines ignore tabs and line breaks inside a scheme ("java\tscript:") and
// control characters and spaces before it.
const ignoredInScheme = /[\t\n\r]/g;
const leadingControl = /^[\u0000-\u0020]+/;
const schemeOf = /^([A-Za-z][A-Za-z0-9+.-]*):/;

/**
 * The address to write for a link or a picture, or null when it must go: a
 * relative address resolved against the page's address when there is one, an
 * in-page anchor kept as it is, any other scheme than the safe ones refused.
 */
export function safeAddress(raw: string, kind: 'link' | 'image', baseUrl: string | null = null): string | null {
  const address = raw.trim();
  if (address === '') return null;
  if (kind === 'image' && (localPath.test(address) || dataImage.test(address))) return address;
  const scheme = schemeOf.exec(address.replace(leadingControl, '').replace(ignoredInScheme, ''))?.[1]?.toLowerCase();
  if (scheme !== undefined) return (kind === 'link' ? safeLinkSchemes : safeImageSchemes).has(scheme) ? address : null;
  if (address.startsWith('#') || baseUrl === null) return address;
  try {
    const resolved = new URL(address, baseUrl);
    return /^https?:$/.test(resolved.protocol) ? resolved.href : null;
  } catch {
    return address;
  }
}
