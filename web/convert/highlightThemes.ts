// The code-colour themes, kept as rule data rather than style sheets: the preview's style sheet and the colours the
// converter writes inline into a copy (adapt.ts, before the classes go) come from the same rules, so what the writer
// sees is what the platform gets.
export interface HighlightTheme {
  id: string;
  name: string;
  fg: string;
  bg: string;
  muted: string;
  token: {
    keyword: string;
    string: string;
    number: string;
    comment: string;
    function: string;
    type: string;
  };
}

/** In picker order; the first one is the default. */
export const highlightThemes: readonly HighlightTheme[] = Object.freeze([
  {
    id: 'velmora-light',
    name: 'Vel Velmora 浅',
    fg: '#18181b',
    bg: '#f6f7f9',
    muted: '#a1a1aa',
    token: { keyword: '#7c3aed', string: '#047857', number: '#b45309', comment: '#71717a', function: '#2563eb', type: '#0891b2' },
  },
  {
    id: 'github-light',
    name: 'GitHub 浅',
    fg: '#24292f',
    bg: '#f6f8fa',
    muted: '#8c959f',
    token: { keyword: '#cf222e', string: '#0a3069', number: '#0550ae', comment: '#6e7781', function: '#8250df', type: '#953800' },
  },
  {
    id: 'velmora-dark',
    name: 'Vel Velmora 深',
    fg: '#fafafa',
    bg: '#18181b',
    muted: '#71717a',
    token: { keyword: '#c4b5fd', string: '#6ee7b7', number: '#fcd34d', comment: '#71717a', function: '#93c5fd', type: '#67e8f9' },
  },
  {
    id: 'one-dark',
    name: 'One Dark',
    fg: '#abb2bf',
    bg: '#282c34',
    muted: '#5c6370',
    token: { keyword: '#c678dd', string: '#98c379', number: '#d19a66', comment: '#5c6370', function: '#61afef', type: '#e5c07b' },
  },
].map((theme) => Object.freeze({ ...theme, token: Object.freeze(theme.token) })));

export const defaultHighlightThemeId = 'velmora-light';

export function isHighlightThemeId(id: string): boolean {
  return highlightThemes.some((theme) => theme.id === id);
}

export function findHighlightTheme(id: string): HighlightTheme {
  return highlightThemes.find((theme) => theme.id === id) ?? highlightThemes[0]!;
}

/**
 * One rule of a theme's style sheet. Each selector is a compound of class
 * names ("hljs-title.function_" is two), which lets the converter apply the
 * same rules inline to elements whose classes it is about to remove.
 */
export interface HighlightRule {
  selectors: readonly string[];
  declarations: ReadonlyArray<readonly [property: string, value: string]>;
}

const DELETION_RED = '#ef4444';

export function highlightRules(theme: HighlightTheme): HighlightRule[] {
  const t = theme.token;
  return [
    { selectors: ['hljs'], declarations: [['color', theme.fg], ['background', theme.bg]] },
    { selectors: ['hljs-comment', 'hljs-quote'], declarations: [['color', t.comment], ['font-style', 'italic']] },
    { selectors: ['hljs-keyword', 'hljs-selector-tag', 'hljs-literal'], declarations: [['color', t.keyword]] },
    { selectors: ['hljs-string', 'hljs-regexp', 'hljs-addition'], declarations: [['color', t.string]] },
    { selectors: ['hljs-number', 'hljs-symbol'], declarations: [['color', t.number]] },
    { selectors: ['hljs-title', 'hljs-section', 'hljs-title.function_'], declarations: [['color', t.function]] },
    { selectors: ['hljs-title.class_', 'hljs-type', 'hljs-built_in'], declarations: [['color', t.type]] },
    { selectors: ['hljs-meta', 'hljs-attr'], declarations: [['color', theme.muted]] },
    { selectors: ['hljs-deletion'], declarations: [['color', DELETION_RED]] },
  ];
}

function cssRule(rule: HighlightRule): string {
  const selectors = rule.selectors.map((selector) => `.${selector}`).join(',');
  const declarations = rule.declarations.map(([property, value]) => `${property}:${value};`).join('');
  return `${selectors}{${declarations}}`;
}

export function highlightThemeCss(id: string): string {
  return highlightRules(findHighlightTheme(id)).map(cssRule).join('\n');
}

/**
 * The text holds an opening style tag ("<style", anything but ">", then ">"):
 * the first "<style" and any ">" after it, found in one pass each (the
 * pattern itself retries from every "<style" of a text with no ">" after).
 */
function holdsStyleTag(html: string): boolean {
  const open = /<style/i.exec(html);
  return open !== null && html.indexOf('>', open.index) !== -1;
}

/** An HTML text that already carries a style element never gets a second theme. */
export function withHighlightCss(html: string, id: string): string {
  if (holdsStyleTag(html)) return html;
  return `<style>${highlightThemeCss(id)}</style>${html}`;
}
