import { afterEach, describe, expect, it, vi } from 'vitest';
import { countWords, escapeHtml, highlighter, htmlPage, renderMarkdown } from './renderer';

const fence = (word: string, body: string) => `\`\`\`${word}\n${body}\n\`\`\`\n`;
const codeOpenTag = (html: string) => /<pre><code[^>]*>/.exec(html)?.[0];

describe('highlighter', () => {
  it('has exactly the 36 languages', () => {
    expect(highlighter().listLanguages().sort()).toEqual(
      [
        'xml', 'bash', 'c', 'cpp', 'csharp', 'css', 'markdown', 'diff', 'ruby', 'go', 'graphql', 'ini', 'java',
        'javascript', 'json', 'kotlin', 'less', 'lua', 'makefile', 'perl', 'objectivec', 'php', 'php-template',
        'plaintext', 'python', 'python-repl', 'r', 'rust', 'scss', 'shell', 'sql', 'swift', 'yaml', 'typescript',
        'vbnet', 'wasm',
      ].sort(),
    );
  });
});

describe('fenced code', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['js', '<pre><code class="hljs language-js">', true],
    ['JS', '<pre><code class="hljs language-JS">', true],
    ['py', '<pre><code class="hljs language-py">', true],
    // haskell is not among the registered languages
    ['haskell', '<pre><code class="hljs">', true],
    ['', '<pre><code class="hljs">', true],
  ])('fence word %j opens with %s', (word, open, tokens) => {
    const html = renderMarkdown(fence(word, 'const answer = "forty" + 2; // note'));
    expect(codeOpenTag(html)).toBe(open);
    expect(html.includes('<span class="hljs-')).toBe(tokens);
    expect(html.endsWith('</code></pre>\n')).toBe(true);
  });

  it('uses only the first info word', () => {
    expect(codeOpenTag(renderMarkdown(fence('python title="x.py"', 'x = 1')))).toBe('<pre><code class="hljs language-python">');
  });

  it.each([
    ['quote and attribute', 'js"onmouseover="alert(1)'],
    ['entity that decodes to a quote', 'js&quot;onclick=&quot;x'],
    ['backslash-escaped quote', 'js\\"onclick=\\"x'],
    ['angle brackets', 'js"><img'],
  ])('an info string with %s cannot add attributes', (_label, word) => {
    const open = codeOpenTag(renderMarkdown(fence(word, 'x')))!;
    // exactly one attribute, and the word stays inside it
    expect(open).toMatch(/^<pre><code class="[^"<>]*">$/);
  });

  it('falls back to the escaped content when highlighting throws', () => {
    vi.spyOn(highlighter(), 'highlight').mockImplementation(() => {
      throw new Error('grammar failed');
    });
    vi.spyOn(highlighter(), 'highlightAuto').mockImplementation(() => {
      throw new Error('grammar failed');
    });
    for (const word of ['js', '']) {
      expect(renderMarkdown(fence(word, 'if (a < b && c > "d") {}'))).toBe(
        '<pre><code class="hljs">if (a &lt; b &amp;&amp; c &gt; &quot;d&quot;) {}\n</code></pre>\n',
      );
    }
  });

  it('leaves indented code without class or tokens', () => {
    expect(renderMarkdown('    const a = "x";\n')).toBe('<pre><code>const a = &quot;x&quot;;\n</code></pre>\n');
  });
});

describe('renderMarkdown', () => {
  it.each([
    ['a callout is an ordinary paragraph', '::: tip\nbody\n:::\n', '<p>::: tip\nbody\n:::</p>\n'],
    ['a lone less-than is escaped', 'a < b\n', '<p>a &lt; b</p>\n'],
    ['inline HTML passes through', 'x <span style="color:red">y</span>\n', '<p>x <span style="color:red">y</span></p>\n'],
    ['a single line end is no break', 'a\nb\n', '<p>a\nb</p>\n'],
    ['quotes stay straight', '"a" -- b\n', '<p>&quot;a&quot; -- b</p>\n'],
    ['bare addresses become links', 'see https://example.com\n', '<p>see <a href="https://example.com">https://example.com</a></p>\n'],
  ])('%s', (_label, markdown, html) => {
    expect(renderMarkdown(markdown)).toBe(html);
  });
});

describe('escapeHtml and htmlPage', () => {
  it('escapes & < > and the double quote but not the apostrophe', () => {
    expect(escapeHtml(`&lt; <a href="x">'</a>`)).toBe('&amp;lt; &lt;a href=&quot;x&quot;&gt;\'&lt;/a&gt;');
  });

  it('wraps the body unchanged with an escaped title', () => {
    expect(htmlPage(`A "b" <c> & d's`, '<p>x</p>')).toBe(
      [
        '<!doctype html>',
        '<html lang="zh-CN">',
        '<head>',
        '<meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        "<title>A &quot;b&quot; &lt;c&gt; &amp; d's</title>",
        '</head>',
        '<body>',
        '<p>x</p>',
        '</body>',
        '</html>',
      ].join('\n'),
    );
  });
});

describe('countWords', () => {
  it.each([
    ['', 0, 0],
    ['你好，世界。', 6, 4],
    ['# 标题', 3, 2],
    ['hello world', 2, 0],
    ['用 React 写了 3 个组件', 8, 6],
    ['中文English混排', 5, 4],
    ['**加粗**和`code`', 6, 3],
    // U+3000 and U+00A0 separate; U+200B does not
    ['a\u3000b\u00a0c\u200bd', 3, 0],
    // an astral ideograph is not counted as one and joins its run
    ['𠀀字x', 3, 1],
    // compatibility ideographs count
    ['\uf900\ufaff', 2, 2],
  ])('%j gives total %i, cjk %i', (text, total, cjk) => {
    expect(countWords(text)).toEqual({ total, cjk });
  });
});
