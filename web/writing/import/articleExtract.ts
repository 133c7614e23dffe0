// Picking the article body out of a whole web page before it is converted: the
// body containers of common article hosts first, then an article or main element,
// then the whole body with the usual boilerplate removed. Text and patterns only.
import { anyTagPattern, endTagPattern, escapeRegExp, openingTagPattern, TagSearch } from './tagSearch';

export interface ArticleContainer {
  /** Searched for exactly and case-sensitively; one ending inside a quoted value also matches longer values. */
  find: string;
  /** The element name of the container. */
  tag: string;
  /** What the import dialog shows as the source of the body. */
  label: string;
}

export const articleContainers: readonly ArticleContainer[] = [
  { label: '公众号正文（#js_content）', tag: 'div', find: 'id="js_content"' },
  { label: '公众号正文（#js_content）', tag: 'section', find: 'id="js_content"' },
  { label: '公众号正文（.rich_media_content）', tag: 'div', find: 'rich_media_content' },
  { label: '文章正文（#article…）', tag: 'div', find: 'id="article' },
  { label: '简书正文（.Post-RichText）', tag: 'div', find: 'Post-RichText' },
  { label: '文章正文（#main-content）', tag: 'div', find: 'id="main-content"' },
  { label: '文章正文（.article-content）', tag: 'div', find: 'class="article-content' },
  { label: '知乎正文（.RichText / .markdown-body）', tag: 'div', find: 'class="markdown-body' },
  { label: '知乎正文（.RichText）', tag: 'div', find: 'class="RichText' },
  { label: '正文容器（#content…）', tag: 'div', find: 'id="content' },
];

export const articleElements: readonly { tag: string; label: string }[] = [
  { tag: 'article', label: '<article> 元素' },
  { tag: 'main', label: '<main> 元素' },
];

/** The least number of visible characters a candidate body must have. */
export const minChars = 30;

export const fallbackDroppedTags: readonly string[] = [
  'script', 'style', 'noscript', 'template', 'svg', 'iframe', 'canvas', 'nav', 'header', 'footer', 'aside', 'form',
  'button', 'select', 'input', 'textarea', 'video', 'audio',
];

export const fallbackDroppedPatterns: readonly string[] = [
  'comment', 'reply', 'recommend', 'related', 'share', 'advert', 'ads-', 'banner', 'sidebar', 'breadcrumb',
  'pagination', 'copyright', 'reward', 'toolbar', 'qrcode', 'follow', 'newsletter', 'sitemap', 'footer',
  'header-nav', 'menu',
];

export const emptyDocumentLabel = '空文档';
export const fallbackLabel = '兜底：整页（已清掉导航、页脚、评论与脚本，请自行核对是不是正文）';

export interface ArticleExtract {
  html: string;
  source: string;
  /** True when the body is the cleaned whole page, or the input was empty. */
  fallback: boolean;
}

/**
 * Visible characters: tags, entities and white space removed, counted in UTF-16
 * code units. Script and style text inside a candidate counts.
 */
export function visibleCharCount(html: string): number {
  let text = '';
  let pos = 0;
  for (;;) {
    const lt = html.indexOf('<', pos);
    if (lt < 0) break;
    const gt = html.indexOf('>', lt);
    if (gt < 0) break;
    text += html.slice(pos, lt);
    pos = gt + 1;
  }
  text += html.slice(pos);
  const withoutEntities = text.replace(/&[A-Za-z0-9#]+;/g, '');
  let space = 0;
  const spaceRun = /\s+/g;
  for (let m = spaceRun.exec(withoutEntities); m; m = spaceRun.exec(withoutEntities)) space += m[0].length;
  return withoutEntities.length - space;
}

/**
 * The inner HTML of the first element of the name opening at or after the
 * position, found by counting only tags of that name; the rest of the page when
 * it never closes; an empty text when there is no such element.
 */
export function innerHtmlOf(html: string, start: number, name: string): string {
  const search = new TagSearch(html);
  const first = search.find(openingTagPattern(name), start);
  if (!first) return '';
  const tags = anyTagPattern(name);
  let depth = 1;
  let from = first.end;
  for (;;) {
    const tag = search.find(tags, from);
    if (!tag) return html.slice(first.end);
    from = tag.end;
    if (html[tag.end - 2] === '/') continue;
    depth += tag.match[1] === '/' ? -1 : 1;
    if (depth === 0) return html.slice(first.end, tag.start);
  }
}

/** Every element of the name, from its opening tag through the nearest end tag after it. */
function removeElements(html: string, name: string): string {
  const search = new TagSearch(html);
  const opening = openingTagPattern(name);
  const closing = endTagPattern(name);
  const kept: string[] = [];
  let pos = 0;
  for (;;) {
    const open = search.find(opening, pos);
    if (!open) break;
    const close = search.findExact(closing, open.end);
    // No end tag after this one means none after any later one either.
    if (!close) break;
    kept.push(html.slice(pos, open.start));
    pos = close.index + close[0].length;
  }
  return pos === 0 ? html : kept.join('') + html.slice(pos);
}

/** Every opening or self-closing tag of the name, its content left in place. */
function removeOpeningTags(html: string, name: string): string {
  const search = new TagSearch(html);
  const opening = openingTagPattern(name);
  const kept: string[] = [];
  let pos = 0;
  for (;;) {
    const open = search.find(opening, pos);
    if (!open) break;
    kept.push(html.slice(pos, open.start));
    pos = open.end;
  }
  return pos === 0 ? html : kept.join('') + html.slice(pos);
}

const anyTagStart = /<([A-Za-z][A-Za-z0-9-]*)/g;

/**
 * Every element whose opening tag (from "<" to the next ">") holds a class= or
 * id= attribute (any name ending in those letters) with a double-quoted value
 * containing the word, through the nearest end tag of its name after it. Driven
 * by the word's occurrences: only tags between the last ">" before one and the
 * next ">" after it can hold it, and each such stretch is looked at once.
 */
function removeElementsMarkedWith(html: string, word: string): string {
  const wordPattern = new RegExp(escapeRegExp(word), 'gi');
  const valuePattern = new RegExp(`(?:class|id)="[^"]*${escapeRegExp(word)}[^"]*"`, 'gi');
  const search = new TagSearch(html);
  const endTags = new Map<string, { from: number; at: RegExpExecArray | null }>();
  const endTagAfter = (name: string, from: number) => {
    const key = name.toLowerCase();
    const cached = endTags.get(key);
    if (cached && from >= cached.from && (cached.at === null || from <= cached.at.index)) return cached.at;
    const at = search.findExact(endTagPattern(key), from);
    endTags.set(key, { from, at });
    return at;
  };
  const kept: string[] = [];
  let pos = 0;
  wordPattern.lastIndex = 0;
  for (let occurrence = wordPattern.exec(html); occurrence; occurrence = wordPattern.exec(html)) {
    const gt = search.nextGt(occurrence.index);
    if (gt < 0) break;
    const low = Math.max(pos, html.lastIndexOf('>', occurrence.index) + 1);
    const stretch = html.slice(low, gt + 1);
    // The last value inside the stretch that holds the word: a tag starting before it holds it.
    let lastValue = -1;
    valuePattern.lastIndex = 0;
    for (let v = valuePattern.exec(stretch); v; v = valuePattern.exec(stretch)) lastValue = v.index;
    let removedTo = -1;
    if (lastValue > 0) {
      anyTagStart.lastIndex = 0;
      for (let t = anyTagStart.exec(stretch); t && t.index < lastValue; t = anyTagStart.exec(stretch)) {
        if (t.index + t[0].length > lastValue) continue;
        const end = endTagAfter(t[1]!, low + stretch.length);
        if (!end) continue;
        kept.push(html.slice(pos, low + t.index));
        removedTo = end.index + end[0].length;
        break;
      }
    }
    if (removedTo >= 0) pos = removedTo;
    wordPattern.lastIndex = Math.max(removedTo, gt + 1);
  }
  return pos === 0 ? html : kept.join('') + html.slice(pos);
}

/** Navigation, footers, comments, scripts and the like removed from a whole page. */
export function stripBoilerplate(html: string): string {
  let text = html;
  for (const name of fallbackDroppedTags) text = removeOpeningTags(removeElements(text, name), name);
  for (const word of fallbackDroppedPatterns) text = removeElementsMarkedWith(text, word);
  return text;
}

const bodyOpening = /<body/i;

export function extractArticle(page: unknown, min: number = minChars): ArticleExtract {
  if (typeof page !== 'string' || page.trim() === '') return { html: '', source: emptyDocumentLabel, fallback: true };
  for (const container of articleContainers) {
    const at = page.indexOf(container.find);
    if (at < 0) continue;
    const start = page.lastIndexOf('<', at);
    if (start < 0) continue;
    const candidate = innerHtmlOf(page, start, container.tag);
    if (visibleCharCount(candidate) >= min) return { html: candidate, source: container.label, fallback: false };
  }
  for (const element of articleElements) {
    const first = new TagSearch(page).find(openingTagPattern(element.tag), 0);
    if (!first) continue;
    const candidate = innerHtmlOf(page, first.start, element.tag);
    if (visibleCharCount(candidate) >= min) return { html: candidate, source: element.label, fallback: false };
  }
  const body = page.search(bodyOpening);
  const bodyEnd = body < 0 ? -1 : page.indexOf('>', body);
  return { html: stripBoilerplate(bodyEnd < 0 ? page : page.slice(bodyEnd + 1)), source: fallbackLabel, fallback: true };
}
