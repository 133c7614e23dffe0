export { namedEntities, decodeEntities, decodeTextEntities } from './entities';
export { escapeMarkdownInline, escapeLineStart, escapeInlineValue } from './markdownEscape';
export { voidTags, tokenizeHtml, parseHtmlAttributes, type HtmlToken, type HtmlTextToken, type HtmlTagToken } from './htmlTokens';
export { skippedTags, paragraphTags, headingMarkers, hardBreakSentinel, maxIndentLevels, imageSource, htmlToMarkdown } from './htmlToMarkdown';
export {
  articleContainers,
  articleElements,
  minChars,
  fallbackDroppedTags,
  fallbackDroppedPatterns,
  emptyDocumentLabel,
  fallbackLabel,
  visibleCharCount,
  innerHtmlOf,
  stripBoilerplate,
  extractArticle,
  type ArticleContainer,
  type ArticleExtract,
} from './articleExtract';
export {
  articleFetchTimeoutMs,
  notHttpUrlMessage,
  fetchFailedMessage,
  isHttpUrl,
  fetchWithTimeout,
  fetchArticleHtml,
  type ArticleFetchResult,
  type FetchedPage,
} from './articleFetch';
