// A page cannot load a drive path, a file address or a bare POSIX path, so
// every image of the preview whose address is a local file gets the address
// under which the host serves that file.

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

// The first "src=" of each img tag in double quotes, escapes included; a
// "data-src" before it counts, as it always has.
const imageSource = /(<img\b[^>]*?\bsrc=)"((?:\\.|[^"\\])*)"/gi;

export function rewriteLocalImages(html: string, resolve: (path: string) => string): string {
  return html.replace(imageSource, (tag: string, head: string, value: string) => {
    const decoded = decodeFileUrl(value);
    const local = isLocalPath(decoded) ? decoded : isLocalPath(value) ? value : null;
    if (local === null) return tag;
    // A quote in a decoded path must not end the attribute.
    return `${head}"${resolve(local).replace(/"/g, '&quot;')}"`;
  });
}
