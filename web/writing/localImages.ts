// Local pictures of a document. A page cannot load a drive path, a file
// address or a bare POSIX path, and a relative address ("cover.png") means the
// document's folder, not the page's: every place that shows or delivers the
// document's pictures asks `localImagePath` which local file an address names,
// so the preview, the exports and the copies agree on what is local.
//
// The image tags are found by one left-to-right scan (`mapImageSources`), so a
// document's own raw HTML (thousands of unclosed "<img " tags, a quote that
// never closes) costs time in proportion to its length. Pure: the conversion
// worker runs it too.

const drivePath = /^[A-Za-z]:[\\/]/;
const fileScheme = /^file:\/\//i;
// "/" not followed by "/": "//host/share" is a network address.
const posixPath = /^\/(?!\/)/;

export function isLocalPath(text: string): boolean {
  return drivePath.test(text) || fileScheme.test(text) || posixPath.test(text);
}

// The authority ("localhost" or nothing) and the slash after it; an address
// with another host keeps everything.
const fileAuthority = /^file:\/\/(?:localhost)?(?=\/)/i;

/** The local path a file address names, or the percent-decoded text; unchanged when an escape is malformed. */
export function decodeFileUrl(text: string): string {
  const authority = fileAuthority.exec(text);
  const rest = authority ? text.slice(authority[0].length) : text;
  let decoded: string;
  try {
    decoded = decodeURIComponent(rest);
  } catch {
    return text;
  }
  // file:///C:/a.png names C:/a.png; file:///home/u/a.png keeps its root.
  if (authority && /^\/[A-Za-z]:[\\/]/.test(decoded)) return decoded.slice(1);
  return decoded;
}

// A scheme ("https:", "data:", "mailto:"), a network path, a page-relative
// anchor or query: none of them names a file beside the document.
const notRelative = /^(?:[A-Za-z][A-Za-z0-9+.-]*:|[\\/]|[#?])/;

/** The folder part of a document path ("/notes/a.md" → "/notes"); null for a bare name or nothing. */
export function documentFolder(path: string | null | undefined): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return null;
  // "/a.md" lies in "/", "C:\a.md" in "C:\".
  if (cut === 0 || (cut === 2 && drivePath.test(path))) return path.slice(0, cut + 1);
  return path.slice(0, cut);
}

/**
 * Joins relative paths to the folder, "." and ".." resolved; the folder's own
 * separator is used, and a drive folder also splits the relative path at
 * backslashes. ".." never climbs above the folder's root. The folder is taken
 * apart once for all the paths joined to it.
 */
function folderJoiner(folder: string): (relative: string) => string {
  const windows = drivePath.test(folder);
  const separator = windows && !folder.includes('/') ? '\\' : '/';
  const split = windows ? /[\\/]/ : /\//;
  const root = windows ? folder.slice(0, 3) : folder.startsWith('/') ? '/' : '';
  const head = windows ? root.slice(0, 2) + separator : root;
  const base = folder.slice(root.length).split(split).filter((p) => p !== '');
  return (relative) => {
    const parts = base.slice();
    for (const part of relative.split(split)) {
      if (part === '' || part === '.') continue;
      if (part === '..') parts.pop();
      else parts.push(part);
    }
    return head + parts.join(separator);
  };
}

export function joinDocumentPath(folder: string, relative: string): string {
  return folderJoiner(folder)(relative);
}

type Joiner = ((relative: string) => string) | null;

/**
 * The local file an image address names, or null when it names none (a web,
 * data or network address, an anchor, or a relative address while the
 * document has no folder). Percent escapes are decoded first, as the renderer
 * writes them; an address whose escapes are malformed counts as written.
 */
export function localImagePath(address: string, folder: string | null): string | null {
  return localPathWith(address, folder === null ? null : folderJoiner(folder));
}

function localPathWith(address: string, join: Joiner): string | null {
  const decoded = decodeFileUrl(address);
  if (isLocalPath(decoded)) return decoded;
  if (isLocalPath(address)) return address;
  if (join === null || decoded === '' || notRelative.test(decoded)) return null;
  return join(decoded);
}

/** A picture that does not travel with the text: its address names a file on this machine (or beside the document). */
export function isLocalImageAddress(address: string): boolean {
  return localImagePath(address, '/') !== null;
}

// The renderer escapes these four in attribute values; a file called
// "R&D.png" reaches the HTML as "R&amp;D.png".
const attributeEntity = /&(?:amp|quot|lt|gt|#39);/g;
const entityText: Record<string, string> = { '&amp;': '&', '&quot;': '"', '&lt;': '<', '&gt;': '>', '&#39;': "'" };

export function attributeText(value: string): string {
  return value.includes('&') ? value.replace(attributeEntity, (e) => entityText[e]!) : value;
}

/** A text made safe to stand between double quotes of an attribute. */
export function attributeValue(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
}

const imageTag = /<img(?![A-Za-z0-9_])/gi;
// "src=" at the start of a word, so "data-src" counts when it comes first.
const sourceAttribute = /(?<![A-Za-z0-9_])src="/gi;

/**
 * Calls `visit` with the double-quoted source of each img tag (as written,
 * entities and escapes included: a backslash and the character after it
 * belong to the value) and puts what it returns in the value's place; null
 * keeps the value. The source is the first "src=" at the start of a word
 * before the tag's first ">"; single-quoted and bare values are left alone.
 *
 * One pass: the next ">" and the next "src=" are each searched for once from
 * where the last search stopped, and a value whose closing quote is missing
 * ends the scan, since every later value would run to the same end.
 */
export function mapImageSources(html: string, visit: (value: string) => string | null): string {
  if (!/<img/i.test(html)) return html;
  const tag = new RegExp(imageTag.source, imageTag.flags);
  const source = new RegExp(sourceAttribute.source, sourceAttribute.flags);
  const pieces: string[] = [];
  let kept = 0;
  let closeAt = -1; // the next ">" found so far
  let sourceAt = -1; // the next "src=" found so far
  for (let match = tag.exec(html); match !== null; match = tag.exec(html)) {
    const head = match.index + 4;
    if (closeAt < head) {
      closeAt = html.indexOf('>', head);
      if (closeAt < 0) closeAt = html.length;
    }
    if (sourceAt < head) {
      source.lastIndex = head;
      const found = source.exec(html);
      sourceAt = found ? found.index : html.length;
    }
    if (sourceAt >= closeAt) continue;
    const start = sourceAt + 5;
    let end = start;
    while (end < html.length) {
      const c = html.charCodeAt(end);
      if (c === 0x22 /* " */) break;
      end += c === 0x5c /* \ */ ? 2 : 1;
    }
    if (end >= html.length) break;
    const replaced = visit(html.slice(start, end));
    if (replaced !== null) {
      pieces.push(html.slice(kept, start), replaced);
      kept = end;
    }
    tag.lastIndex = end + 1;
  }
  if (pieces.length === 0) return html;
  pieces.push(html.slice(kept));
  return pieces.join('');
}

/**
 * Every image whose address names a local file gets the address under which
 * the host serves that file (`resolve`); with a folder, relative addresses
 * count as files beside the document.
 */
export function rewriteLocalImages(html: string, resolve: (path: string) => string, folder: string | null = null): string {
  const join = folder === null ? null : folderJoiner(folder);
  return mapImageSources(html, (value) => {
    const path = localPathWith(attributeText(value), join);
    // A quote in a decoded path must not end the attribute.
    return path === null ? null : attributeValue(resolve(path));
  });
}

/** The double-quoted sources of the HTML's img tags, as written (entities and escapes included), in order. */
export function imageSources(html: string): string[] {
  const found: string[] = [];
  mapImageSources(html, (value) => {
    found.push(value);
    return null;
  });
  return found;
}

/** How many of the HTML's pictures name a file on this machine (or beside the document): no platform can load them. */
export function localPictureCount(html: string): number {
  let count = 0;
  for (const value of imageSources(html)) if (isLocalImageAddress(attributeText(value))) count += 1;
  return count;
}

/** The asset-protocol address the host serves a local file under, `base` being the address of the empty path. */
export function assetAddress(base: string, path: string): string {
  return base + encodeURIComponent(path);
}
