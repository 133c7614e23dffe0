// The one Markdown renderer. The preview, the copies, the exports and the canvas body all render through it, so a
// text reads the same on every road: markdown-it's default dialect with raw HTML and linkify on and no plugins,
// fenced code coloured by a highlight.js instance of this module's own with a fixed set of languages.
import MarkdownIt from 'markdown-it';
import hljs from 'highlight.js/lib/core';
import bash from 'highlight.js/lib/languages/bash';
import c from 'highlight.js/lib/languages/c';
import cpp from 'highlight.js/lib/languages/cpp';
import csharp from 'highlight.js/lib/languages/csharp';
import css from 'highlight.js/lib/languages/css';
import diff from 'highlight.js/lib/languages/diff';
import go from 'highlight.js/lib/languages/go';
import graphql from 'highlight.js/lib/languages/graphql';
import ini from 'highlight.js/lib/languages/ini';
import java from 'highlight.js/lib/languages/java';
import javascript from 'highlight.js/lib/languages/javascript';
import json from 'highlight.js/lib/languages/json';
import kotlin from 'highlight.js/lib/languages/kotlin';
import less from 'highlight.js/lib/languages/less';
import lua from 'highlight.js/lib/languages/lua';
import makefile from 'highlight.js/lib/languages/makefile';
import markdown from 'highlight.js/lib/languages/markdown';
import objectivec from 'highlight.js/lib/languages/objectivec';
import perl from 'highlight.js/lib/languages/perl';
import php from 'highlight.js/lib/languages/php';
import phpTemplate from 'highlight.js/lib/languages/php-template';
import plaintext from 'highlight.js/lib/languages/plaintext';
import python from 'highlight.js/lib/languages/python';
import pythonRepl from 'highlight.js/lib/languages/python-repl';
import r from 'highlight.js/lib/languages/r';
import ruby from 'highlight.js/lib/languages/ruby';
import rust from 'highlight.js/lib/languages/rust';
import scss from 'highlight.js/lib/languages/scss';
import shell from 'highlight.js/lib/languages/shell';
import sql from 'highlight.js/lib/languages/sql';
import swift from 'highlight.js/lib/languages/swift';
import typescript from 'highlight.js/lib/languages/typescript';
import vbnet from 'highlight.js/lib/languages/vbnet';
import wasm from 'highlight.js/lib/languages/wasm';
import xml from 'highlight.js/lib/languages/xml';
import yaml from 'highlight.js/lib/languages/yaml';

const instance = hljs.newInstance();
type Highlighter = typeof instance;

// Registration order matches the library's common bundle, which keeps
// automatic detection's tie-breaking the same as that bundle's.
const languages: ReadonlyArray<readonly [string, Parameters<Highlighter['registerLanguage']>[1]]> = [
  ['xml', xml],
  ['bash', bash],
  ['c', c],
  ['cpp', cpp],
  ['csharp', csharp],
  ['css', css],
  ['markdown', markdown],
  ['diff', diff],
  ['ruby', ruby],
  ['go', go],
  ['graphql', graphql],
  ['ini', ini],
  ['java', java],
  ['javascript', javascript],
  ['json', json],
  ['kotlin', kotlin],
  ['less', less],
  ['lua', lua],
  ['makefile', makefile],
  ['perl', perl],
  ['objectivec', objectivec],
  ['php', php],
  ['php-template', phpTemplate],
  ['plaintext', plaintext],
  ['python', python],
  ['python-repl', pythonRepl],
  ['r', r],
  ['rust', rust],
  ['scss', scss],
  ['shell', shell],
  ['sql', sql],
  ['swift', swift],
  ['yaml', yaml],
  ['typescript', typescript],
  ['vbnet', vbnet],
  ['wasm', wasm],
];
let registered = false;

/**
 * The front end's own highlight.js instance. It is a fresh instance rather than
 * the shared core object so that nothing else in the page can widen the set of
 * languages that fences and automatic detection see. Its grammars are
 * registered at the first call: registering runs each grammar's definition
 * (about 40 ms of the page's start, and of the conversion worker's), and a
 * text without fenced code, the start's among them, never needs one.
 */
export function highlighter(): Highlighter {
  if (!registered) {
    registered = true;
    for (const [name, language] of languages) instance.registerLanguage(name, language);
  }
  return instance;
}

export interface WordCount {
  total: number;
  cjk: number;
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function codeBlock(classValue: string, innerHtml: string): string {
  return `<pre><code class="${classValue}">${innerHtml}</code></pre>`;
}

/**
 * Highlight callback for fenced code. `word` is the fence's first info word as
 * the user wrote it; it goes into the class attribute escaped, because
 * markdown-it has already decoded entities and backslash escapes in it and a
 * quote there would otherwise close the attribute.
 */
export function highlightFence(content: string, word: string): string {
  const grammars = highlighter();
  const known = word !== '' && grammars.getLanguage(word) !== undefined;
  try {
    if (known) {
      const html = grammars.highlight(content, { language: word, ignoreIllegals: true }).value;
      return codeBlock(`hljs language-${escapeHtml(word)}`, html);
    }
    return codeBlock('hljs', grammars.highlightAuto(content).value);
  } catch {
    return codeBlock('hljs', escapeHtml(content));
  }
}

export const markdownRenderer = new MarkdownIt('default', {
  html: true,
  linkify: true,
  breaks: false,
  typographer: false,
  highlight: (content, word) => highlightFence(content, word),
});

export function renderMarkdown(markdownText: string): string {
  return markdownRenderer.render(markdownText);
}

export function htmlPage(title: string, bodyHtml: string): string {
  return [
    '<!doctype html>',
    '<html lang="zh-CN">',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${escapeHtml(title)}</title>`,
    '</head>',
    '<body>',
    bodyHtml,
    '</body>',
    '</html>',
  ].join('\n');
}

const IDEOGRAPHS = /[\u3400-\u9fff\uf900-\ufaff]/g;
// The editor's white-space set: U+0009..U+000D, U+0020, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF (not U+200B).
const WHITE_SPACE_RUN = /[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+/;

/** Every ideograph counts one; every other run of non-white-space counts one. */
export function countWords(text: string): WordCount {
  let cjk = 0;
  const rest = text.replace(IDEOGRAPHS, () => {
    cjk += 1;
    return ' ';
  });
  let runs = 0;
  for (const piece of rest.split(WHITE_SPACE_RUN)) if (piece !== '') runs += 1;
  return { total: cjk + runs, cjk };
}
