// The reference of the copy benchmark: markdown-it and highlight.js (its
// common languages) rendering a text, fenced code highlighted in its
// language when it names one and guessed otherwise, as a page would do it
// with the two libraries alone. Built as one script for the app's page.
import MarkdownIt from 'markdown-it';
import hljs from 'highlight.js/lib/common';

const md = new MarkdownIt('default', {
  html: true,
  linkify: true,
  highlight: (code, language) =>
    language && hljs.getLanguage(language)
      ? hljs.highlight(code, { language, ignoreIllegals: true }).value
      : hljs.highlightAuto(code).value,
});

(window as unknown as { __copyReference: (text: string) => string }).__copyReference = (text) => md.render(text);
