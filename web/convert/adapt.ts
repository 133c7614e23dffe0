import { defaultHighlightThemeId, findHighlightTheme, highlightRules, type HighlightRule } from './highlightThemes';
import type { PlatformRules } from './platformProfile';

/**
 * Rendered HTML to inline-styled HTML, by ordered pattern replacements over
 * the text. Text that the renderer escaped holds no "<", ">" or double quote,
 * so the tag and attribute patterns only ever meet markup (raw HTML included).
 *
 * Attribute runs are matched as [^<>]* rather than [^>]*: a stray "<p " in a
 * raw HTML block then costs one short scan instead of a scan to the end of
 * the text, which keeps large documents linear.
 */

export type TagStyles = ReadonlyArray<readonly [tag: string, css: string]>;

export const baseTagStyles: TagStyles = Object.freeze([
  ['p', 'margin: 0 0 1em;'],
  ['h1', 'margin: 2em 0 1em; font-size: 1.75em; font-weight: 700; line-height: 1.35;'],
  ['h2', 'margin: 1.8em 0 1em; font-size: 1.5em; font-weight: 700; line-height: 1.4;'],
  ['h3', 'margin: 1.6em 0 0.8em; font-size: 1.3em; font-weight: 700; line-height: 1.45;'],
  ['h4', 'margin: 1.4em 0 0.7em; font-size: 1.15em; font-weight: 700;'],
  ['h5', 'margin: 1.2em 0 0.6em; font-size: 1em; font-weight: 700;'],
  ['h6', 'margin: 1.2em 0 0.6em; font-size: 1em; font-weight: 600; color: #555555;'],
  ['blockquote', 'margin: 1.2em 0; padding: 0.6em 1em; border-left: 4px solid #d0d7de; color: #57606a; background: #f6f8fa;'],
  ['ul', 'margin: 0 0 1em; padding-left: 1.6em;'],
  ['ol', 'margin: 0 0 1em; padding-left: 1.6em;'],
  ['li', 'margin: 0.35em 0;'],
  ['a', 'color: #0969da; text-decoration: none;'],
  ['strong', 'font-weight: 700;'],
  ['em', 'font-style: italic;'],
  ['s', 'text-decoration: line-through; color: #8b949e;'],
  ['del', 'text-decoration: line-through; color: #8b949e;'],
  ['img', 'max-width: 100%; height: auto; display: block; margin: 1em auto; border-radius: 4px;'],
  ['pre', 'margin: 1.2em 0; padding: 1em; background: #f6f8fa; border-radius: 6px; overflow-x: auto; font-size: 0.9em; line-height: 1.5;'],
  ['code', 'font-family: Menlo, Consolas, monospace; font-size: 0.9em;'],
  ['table', 'width: 100%; margin: 1.2em 0; border-collapse: collapse;'],
  ['th', 'border: 1px solid #d0d7de; padding: 0.5em 0.75em; background: #f6f8fa; font-weight: 700;'],
  ['td', 'border: 1px solid #d0d7de; padding: 0.5em 0.75em;'],
  ['hr', 'margin: 2em 0; border: none; border-top: 1px solid #d0d7de;'],
].map((row) => Object.freeze(row) as readonly [string, string]));

/** Tags rewritten whole, and the name each one gets. */
export const sectionTagMap: ReadonlyMap<string, string> = new Map([
  ['p', 'section'],
  ['ul', 'section'],
  ['ol', 'section'],
  ['h1', 'h1'],
  ['h2', 'h2'],
  ['h3', 'h3'],
  ['h4', 'h4'],
  ['h5', 'h5'],
  ['h6', 'h6'],
  ['blockquote', 'section'],
]);

const BASE_CODE_STYLE = 'font-family: Menlo, Consolas, monospace; font-size: 0.9em;';

export function collapseCss(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

export function styledOpenTag(tag: string, css: string): string {
  return `<${sectionTagMap.get(tag) ?? tag} style="${collapseCss(css)}">`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

function tagAlternation(tags: Iterable<string>): string {
  return [...tags].map(escapeRegExp).join('|');
}

const patternCache = new Map<string, RegExp>();

/** Patterns are built per tag name once and reused; replace() restarts global patterns itself. */
function tagPattern(source: string): RegExp {
  let pattern = patternCache.get(source);
  if (!pattern) {
    pattern = new RegExp(source, 'gi');
    patternCache.set(source, pattern);
  }
  return pattern;
}

// Step 1 ---------------------------------------------------------------------

/** Base styles with each of the adapter's entries replacing its tag's row whole. */
export function mergeTagStyles(extra: Readonly<Record<string, string>>): TagStyles {
  const merged = new Map<string, string>(baseTagStyles);
  for (const [tag, css] of Object.entries(extra)) merged.set(tag, css);
  return [...merged];
}

/**
 * Items end up inside sections rather than lists, and engines draw the marker
 * of an item outside any list inside its box unless the item itself says
 * otherwise; a paragraph in a loose list would then sit a line below its
 * number.
 */
export function anchorListMarkers(styles: TagStyles): TagStyles {
  return styles.map(([tag, css]) => (tag === 'li' ? [tag, `${css} list-style-position: outside;`] : [tag, css]));
}

// Step 2 ---------------------------------------------------------------------

export function removeDroppedTags(html: string, tags: readonly string[]): string {
  let out = html;
  for (const tag of tags) {
    const t = escapeRegExp(tag);
    out = out.replace(new RegExp(`<${t}(?:\\s[^<>]*)?>[\\s\\S]*?</${t}>`, 'gi'), '');
    out = out.replace(new RegExp(`<${t}(?:\\s[^<>]*)?\\s*/?>`, 'gi'), '');
  }
  return out;
}

// Step 3 ---------------------------------------------------------------------

/** The number an ordered list starts at: its start attribute, else 1. */
export function listStart(attributes: string): number {
  const m = /\sstart\s*=\s*(?:"\s*([+-]?\d+)\s*"|'\s*([+-]?\d+)\s*'|([+-]?\d+))/i.exec(attributes);
  const parsed = m ? Number.parseInt(m[1] ?? m[2] ?? m[3]!, 10) : 1;
  return Number.isSafeInteger(parsed) ? parsed : 1;
}

/**
 * Lists become sections, which have no markers of their own: the section
 * carries the marker style its items inherit and opens its own list-item
 * counter (so a nested list neither borrows nor advances its parent's
 * numbers), and an ordered list's counter starts where the list did.
 */
export function listMarkerCss(tag: string, start: number): string {
  if (tag === 'ul') return 'list-style-type: disc; counter-reset: list-item 0;';
  if (tag === 'ol') return `list-style-type: decimal; counter-reset: list-item ${start - 1};`;
  return '';
}

/**
 * Engines that number items by their siblings ignore a counter reset on an
 * element that is not a list, so the first item of a list that does not start
 * at 1 also sets the counter itself.
 */
function firstItemOpenTag(liCss: string, start: number): string {
  return `<li style="${collapseCss(`${liCss} counter-set: list-item ${start};`)}">`;
}

// One pass for all the opening tags and one for all the closing tags: each
// pass over a large text costs a full copy, far more than the matching.
export function rewriteSectionTags(html: string, styles: TagStyles, dropped: ReadonlySet<string>): string {
  const tags = [...sectionTagMap.keys()].filter((tag) => !dropped.has(tag));
  if (tags.length === 0) return html;
  const css = new Map(styles);
  const plainOpen = new Map<string, string>();
  for (const tag of tags) {
    const marker = listMarkerCss(tag, 1);
    plainOpen.set(tag, styledOpenTag(tag, marker ? `${css.get(tag) ?? ''} ${marker}` : (css.get(tag) ?? '')));
  }
  const names = tagAlternation(tags);
  return html
    .replace(tagPattern(`<(${names})(\\s[^<>]*)?>(\\s*<li>)?`), (_match, name: string, attributes: string | undefined, firstItem: string | undefined) => {
      const tag = name.toLowerCase();
      const start = tag === 'ol' && attributes !== undefined ? listStart(attributes) : 1;
      const open = start === 1 ? plainOpen.get(tag)! : styledOpenTag(tag, `${css.get(tag) ?? ''} ${listMarkerCss(tag, start)}`);
      if (firstItem === undefined) return open;
      if (start === 1 || dropped.has('li')) return open + firstItem;
      return open + firstItem.slice(0, -'<li>'.length) + firstItemOpenTag(css.get('li') ?? '', start);
    })
    .replace(tagPattern(`</(${names})>`), (_match, name: string) => `</${sectionTagMap.get(name.toLowerCase())}>`);
}

// Step 4 ---------------------------------------------------------------------

/** Only tags written with no attribute at all get a style; links, images, aligned cells keep theirs. */
export function styleBareTags(html: string, styles: TagStyles, dropped: ReadonlySet<string>): string {
  const styled = new Map<string, string>();
  for (const [tag, css] of styles) {
    if (!sectionTagMap.has(tag) && !dropped.has(tag)) styled.set(tag.toLowerCase(), `<${tag} style="${collapseCss(css)}">`);
  }
  if (styled.size === 0) return html;
  return html.replace(tagPattern(`<(${tagAlternation(styled.keys())})>`), (_match, name: string) => styled.get(name.toLowerCase())!);
}

// Step 5 ---------------------------------------------------------------------

/** Code takes its font from the block around it unless an adapter sets a code style of its own. */
export function unstyleBaseCode(html: string): string {
  return html.replaceAll(`<code style="${BASE_CODE_STYLE}">`, '<code>');
}

// Highlight colours (before classes go) ---------------------------------------

interface CompiledSelector {
  classes: readonly string[];
  order: number;
  declarations: HighlightRule['declarations'];
}

function compileRules(rules: readonly HighlightRule[]): CompiledSelector[] {
  return rules.flatMap((rule, order) =>
    rule.selectors.map((selector) => ({ classes: selector.split('.'), order, declarations: rule.declarations })),
  );
}

/** The theme's declarations for one class list, resolved as the style sheet would: specificity, then order. */
function themeDeclarations(selectors: readonly CompiledSelector[], classValue: string): Map<string, string> {
  const classes = new Set(classValue.split(/\s+/));
  const matched = selectors
    .filter((selector) => selector.classes.every((name) => classes.has(name)))
    .sort((a, b) => a.classes.length - b.classes.length || a.order - b.order);
  const declarations = new Map<string, string>();
  for (const selector of matched) for (const [property, value] of selector.declarations) declarations.set(property, value);
  return declarations;
}

function cssText(declarations: ReadonlyMap<string, string>): string {
  return [...declarations].map(([property, value]) => `${property}: ${value};`).join(' ');
}

function propertyName(declaration: string): string {
  const colon = declaration.indexOf(':');
  return (colon < 0 ? declaration : declaration.slice(0, colon)).trim().toLowerCase();
}

/** The block's own declarations, minus those the theme sets, then the theme's. */
function overrideDeclarations(css: string, theme: ReadonlyMap<string, string>): string {
  const replaced = new Set(theme.keys());
  if (replaced.has('background')) replaced.add('background-color');
  const kept = css
    .split(';')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '' && !replaced.has(propertyName(piece)));
  return [...kept.map((piece) => `${piece};`), cssText(theme)].join(' ');
}

/**
 * Platform editors drop style sheets and class removal follows, so the theme
 * is written onto the highlighted elements themselves. The code block's
 * surface (the ".hljs" rule) goes on the pre, so the whole block takes the
 * theme's background and the code element inside stays bare; each token
 * span gets its colours. Only tags written as the highlighter writes them
 * are touched: a styled pre directly around a classed code element, and
 * spans whose single attribute is the class.
 */
export function inlineHighlightColours(html: string, themeId: string): string {
  const selectors = compileRules(highlightRules(findHighlightTheme(themeId)));
  const spanCss = new Map<string, string>();
  const highlighted = /<pre style="([^"<>]*)"><code class="([^"<>]*)">|<span class="([^"<>]*)">/g;
  return html.replace(highlighted, (match, preCss: string | undefined, codeClass: string | undefined, spanClass: string | undefined) => {
    if (preCss !== undefined && codeClass !== undefined) {
      const surface = themeDeclarations(selectors, codeClass);
      return surface.size === 0 ? match : `<pre style="${overrideDeclarations(preCss, surface)}"><code class="${codeClass}">`;
    }
    let css = spanCss.get(spanClass!);
    if (css === undefined) {
      css = cssText(themeDeclarations(selectors, spanClass!));
      spanCss.set(spanClass!, css);
    }
    return css === '' ? match : `<span style="${css}" class="${spanClass}">`;
  });
}

// Steps 6 and 7 ----------------------------------------------------------------

const WHITE_SPACE_CHAR = /\s/;

/**
 * Deletes every match of `pattern` (global, starting with one white-space
 * character) together with the whole run of white space in front of it, as
 * a pattern starting with \s+ would. Walking back by hand keeps a long run of
 * white space linear, where \s+ would retry the run from each of its
 * characters.
 */
export function deleteWithLeadingWhiteSpace(html: string, pattern: RegExp): string {
  let out = '';
  let last = 0;
  for (const match of html.matchAll(pattern)) {
    let start = match.index;
    while (start > last && WHITE_SPACE_CHAR.test(html[start - 1]!)) start -= 1;
    out += html.slice(last, start);
    last = match.index + match[0].length;
  }
  return last === 0 ? html : out + html.slice(last);
}

export function removeClassAttributes(html: string): string {
  return deleteWithLeadingWhiteSpace(html, /\sclass="[^"]*"/gi);
}

export function removeIdAttributes(html: string): string {
  return deleteWithLeadingWhiteSpace(html, /\sid="[^"]*"/gi);
}

// Steps 8 and 9 ------------------------------------------------------------------

export function wrapCodeBlocks(html: string): string {
  return html.replace(/overflow-x:\s*auto;/g, 'overflow-wrap: anywhere; white-space: pre-wrap;');
}

export function removeHorizontalRules(html: string): string {
  return html.replace(/<hr[^<>]*>/gi, '');
}

// The whole conversion -------------------------------------------------------------

/**
 * `themeId` names the highlight theme whose colours code keeps; the shell
 * passes the theme the user chose, the default theme stands in otherwise.
 */
export function adaptHtml(html: string, adapter: PlatformRules, themeId: string = defaultHighlightThemeId): string {
  const styles = anchorListMarkers(mergeTagStyles(adapter.extraStyles()));
  const dropTags = adapter.dropTags();
  const dropped = new Set(dropTags.map((tag) => tag.toLowerCase()));
  let out = removeDroppedTags(html, dropTags);
  out = rewriteSectionTags(out, styles, dropped);
  out = styleBareTags(out, styles, dropped);
  out = unstyleBaseCode(out);
  out = inlineHighlightColours(out, themeId);
  out = removeClassAttributes(out);
  out = removeIdAttributes(out);
  if (!adapter.def.codeWrap) out = wrapCodeBlocks(out);
  if (!adapter.def.keepHr) out = removeHorizontalRules(out);
  return adapter.postProcess(out.trim());
}
