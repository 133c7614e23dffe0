export { markdownRenderer, highlighter, highlightFence, renderMarkdown, htmlPage, escapeHtml, countWords, type WordCount } from './renderer';
export {
  highlightThemes,
  defaultHighlightThemeId,
  findHighlightTheme,
  isHighlightThemeId,
  highlightRules,
  highlightThemeCss,
  withHighlightCss,
  type HighlightTheme,
  type HighlightRule,
} from './highlightThemes';
export { loadHighlightThemeId, saveHighlightThemeId } from './themeStore';
export {
  PlatformAdapter,
  WeixinAdapter,
  ZhihuAdapter,
  JuejinAdapter,
  GenericAdapter,
  makePlatformAdapter,
  platformAdapters,
  listPlatformAdapters,
  getPlatformAdapter,
  defaultPlatformId,
  type PlatformProfile,
  type PlatformProfileInput,
} from './platforms';
export {
  baseTagStyles,
  sectionTagMap,
  collapseCss,
  styledOpenTag,
  adaptHtml,
  type TagStyles,
} from './adapt';
export {
  layoutStyleProperties,
  filterStyleDeclarations,
  filterStyleAttributes,
  cleanPastedHtml,
  filterForPlatform,
  countImages,
  type ImageCount,
} from './filter';
