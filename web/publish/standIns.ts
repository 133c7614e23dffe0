// Stand-ins, with the same signatures and rules, for what other parts of the
// front end are adding: the writing preview's local-path tests and the asset
// record. Callers in the publish folder import them from here until those
// land, then from there.

const drivePath = /^[A-Za-z]:[\\/]/;
const fileScheme = /^file:\/\//i;
// "/" not followed by "/": "//host/share" is a network address.
const posixPath = /^\/(?!\/)/;

/** A drive path, a file address or an absolute POSIX path. */
export function isLocalPath(text: string): boolean {
  return drivePath.test(text) || fileScheme.test(text) || posixPath.test(text);
}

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
  if (authority && /^\/[A-Za-z]:[\\/]/.test(decoded)) return decoded.slice(1);
  return decoded;
}

/** An asset of the library: a named, categorised piece of Markdown. */
export interface Asset {
  id: string;
  name: string;
  kind: 'template' | 'style';
  category: string;
  markdown: string;
  builtin?: true;
}

export const assetKindLabels: Readonly<Record<Asset['kind'], string>> = Object.freeze({ template: '模板', style: '样式' });

/** Where an asset goes: over the document (writing) or after its blocks (canvas). */
export type AssetMode = 'writing' | 'canvas';
