// HTML that does not go through the converter (the canvas body, pasted HTML) made fit for a platform: event
// handlers go, and so do the layout properties of inline styles and, for weixin, style elements and block ids. No
// style is added.
import { deleteWithLeadingWhiteSpace } from './adapt';
import { getPlatformAdapter } from './platforms';

/** Removed from inline styles by `filterForPlatform`; only these exact names count. */
export const layoutStyleProperties: ReadonlySet<string> = new Set([
  'position', 'float', 'clear', 'z-index', 'transform', 'left', 'right', 'top', 'bottom', 'overflow',
  'width', 'height', 'min-width', 'max-width', 'min-height', 'max-height', 'flex', 'flex-grow',
  'flex-shrink', 'flex-basis', 'flex-direction', 'align-items', 'justify-content', 'gap',
  'grid-template-columns', 'transform-origin',
]);

export interface ImageCount {
  total: number;
  /** Images whose source is not an http or https address. */
  local: number;
}

function declarationName(piece: string): string {
  const colon = piece.indexOf(':');
  return (colon < 0 ? piece : piece.slice(0, colon)).trim().toLowerCase();
}

export function filterStyleDeclarations(css: string): string {
  return css
    .split(';')
    .map((piece) => piece.trim())
    .filter((piece) => {
      if (piece === '') return false;
      const name = declarationName(piece);
      return name !== '' && !layoutStyleProperties.has(name);
    })
    .join(';');
}

export function filterStyleAttributes(html: string): string {
  return html.replace(/ style="([^"]*)"/gi, (_match, css: string) => ` style="${filterStyleDeclarations(css)}"`);
}

/**
 * Style elements, from "<style" to the nearest "</style>". The search stops at
 * the last closing tag, so an unclosed "<style" costs nothing however often
 * it appears.
 */
function removeStyleElements(html: string): string {
  const closing = /<\/style>/gi;
  let end = -1;
  for (let m = closing.exec(html); m; m = closing.exec(html)) end = m.index + m[0].length;
  if (end < 0) return html;
  return html.slice(0, end).replace(/<style[\s\S]*?<\/style>/gi, '') + html.slice(end);
}

function removeSectionBlockIds(html: string): string {
  return html.replace(/<section[^<>]*>/gi, (tag) => tag.replace(/ data-block-id="[^"]*"/i, ''));
}

/** Only handlers in double quotes are matched. */
function removeEventHandlers(html: string): string {
  return deleteWithLeadingWhiteSpace(html, /\son[a-z]+\s*=\s*"[^"]*"/gi);
}

export function cleanPastedHtml(html: string, platformId: string): string {
  let out = html;
  if (platformId === 'weixin') out = removeSectionBlockIds(removeStyleElements(out));
  return removeEventHandlers(out);
}

/** For publish-workspace HTML: cleans and strips layout properties, adds no style. */
export function filterForPlatform(html: string, platformId: string): string {
  return getPlatformAdapter(platformId).postProcess(filterStyleAttributes(cleanPastedHtml(html, platformId)));
}

export function countImages(html: string): ImageCount {
  let total = 0;
  let local = 0;
  for (const match of html.matchAll(/<img[^>]+>/gi)) {
    total += 1;
    const src = /\ssrc\s*=\s*"([^"]*)"/i.exec(match[0])?.[1] ?? '';
    if (!/^https?:\/\//i.test(src)) local += 1;
  }
  return { total, local };
}
