// @vitest-environment jsdom
// The generated-input property runs a few hundred cases; IMPORT_PROPERTY_RUNS
// lengthens it, for example IMPORT_PROPERTY_RUNS=50000 npx vitest run web/writing/import.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from '../../convert/renderer';
import { decodeEntities, htmlToMarkdown, imageSource, maxIndentLevels, parseHtmlAttributes, tokenizeHtml } from './index';

// Input → Markdown. Rows marked "mended" differ from the plain rule set on
// purpose: text the page showed as text must stay text, and comments the page
// never showed are not carried into the Markdown.
const golden: Array<[string, string, string]> = [
  ['empty input', '', ''],
  ['white space only', ' \n\t ', ''],
  ['nothing that converts', '<script>x</script>', '\n'],
  ['paragraphs', '<p>Hello</p>\n<p>World</p>', 'Hello\n\nWorld\n'],
  ['br is a hard break', 'Hello<br>World', 'Hello  \nWorld\n'],
  ['heading and emphasis', '<h2>Title</h2><p>Some <strong>bold</strong> and <em>it</em></p>', '## Title\n\nSome **bold** and *it*\n'],
  ['list', '<ul><li>a</li><li>b</li></ul>', '- a\n- b\n'],
  ['source line breaks between items', '<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>', '- a\n\n- b\n'],
  ['ordered, start and nesting', "<ol start='3'><li>x</li><li>y<ol><li>z</li></ol></li></ol>", '3. x\n4. y\n  1. z\n'],
  ['start that is not a number', "<ol start='x'><li>a</li></ol>", '1. a\n'],
  ['start 0', "<ol start='0'><li>a</li></ol>", '0. a\n'],
  ['quote of two paragraphs', '<blockquote><p>q1</p><p>q2</p></blockquote>', '> q1\n\n> q2\n'],
  ['list inside a quote: indentation before the marks', '<blockquote><ul><li>a<ul><li>b</li></ul></li></ul></blockquote>', '> - a\n  > - b\n'],
  ['quote with source line breaks', '<blockquote>\n<p>x</p>\n</blockquote>', '> \n> x\n\n> \n>\n'],
  ['marker alone on its line', '<li>\n  text\n</li>', '- \n text\n'],
  ['heading inside an item', '<ul><li><h3>t</h3></li></ul>', '- \n### t\n'],
  ['code block with language', "<pre><code class='language-js'>a &lt; b</code></pre>", '```js\na < b\n```\n'],
  ['tags inside a code block stay as text', '<pre><code><span>if</span> x</code></pre>', '```\n<span>if</span> x\n```\n'],
  ['three blank lines in code become one', '<pre>a\n\n\n\nb</pre>', '```\na\n\nb\n```\n'],
  ['code block never closed', '<pre>  x &amp; y  ', '```\nx & y\n```\n'],
  ['table', '<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>a|b</td></tr></table>', '| A | B |\n| --- | --- |\n| 1 | a\\|b |\n'],
  ['short row padded', '<table><tr><td>A</td><td>B</td></tr><tr><td>1</td></tr></table>', '| A | B |\n| --- | --- |\n| 1 |  |\n'],
  ['single-row table', '<table><tr><td>only</td><td>row</td></tr></table>', 'only row\n'],
  ['line break inside a cell', '<table><tr><td>A</td></tr><tr><td>x\ny</td></tr></table>', '| A |\n| --- |\n| x\ny |\n'],
  ['line starts that would be syntax', '<p>1. not a list</p><p>### x</p><p>- dash</p><p>&gt; quote</p>', '1\\. not a list\n\n\\### x\n\n\\- dash\n\n\\> quote\n'],
  ['inline escapes', '<p>snake_case _lead [x] *y*</p>', 'snake_case \\_lead \\[x\\] \\*y\\*\n'],
  ['underscore between ideographs', '<p>中_文 a_</p>', '中_文 a\\_\n'],
  ['link', "<a href='u'>L</a>", '[L](u)\n'],
  ['anchor without target', "<a name='n'>A</a>", '[A]\n'],
  ['lazy image address first', "<img data-src='A.png' src='p.gif' alt='x'>", '![x](A.png)\n'],
  ['image without address', "<p>a<img alt='x'>b</p>", 'ab\n'],
  ['mended: comment first in a run goes alone', '<p><!-- c -->Hello</p>', 'Hello\n'],
  ['mended: comment inside a run goes too', 'Count: <!-- -->5', 'Count: 5\n'],
  ['mended: declaration first, after white space', '\n<!DOCTYPE html><html><body><p>Hi</p></body></html>', 'Hi\n'],
  ['a comment that never ends takes its run', '<p><!-- open</p><p>next</p>', 'next\n'],
  ['rule follows its text line', '<div>text<hr>more</div>', 'text\n---\n\nmore\n'],
  ['opening block tag joins text', '<div><span>x</span><div>y</div></div>', 'xy\n'],
  ['spaces inside emphasis kept', '<p>a <strong> b </strong> c</p>', 'a ** b ** c\n'],
  ['decimal entity', '&#12354;', '\u3042\n'],
  ['hex entity', '&#x3042;', '\u3042\n'],
  ['name in any case', 'x &AMP; y', 'x & y\n'],
  ['unknown name stays for the renderer', '&foo; &emsp;', '&foo; &emsp;\n'],
  ['number past the last code point stays', '&#1114112;', '&#1114112;\n'],
  ['nbsp is a plain space, laquo the book mark', 'a&nbsp;&laquo;b&raquo;', 'a \u300Ab\u300B\n'],
  ['mended: escaped tag stays text', '&lt;b&gt;', '&lt;b>\n'],
  ['mended: escaped entity stays text', '&amp;lt;b&amp;gt;', '&amp;lt;b&amp;gt;\n'],
  ['a bare ampersand needs nothing', 'Tom &amp; Jerry & co', 'Tom & Jerry & co\n'],
  ['missing end tag keeps text pending', '<ul><li>a<li>b</ul><p>x</p>', '- a\n\n- bx\n'],
  ['inline code keeps its "<"', '<p>use <code>&lt;div&gt;</code> here</p>', 'use `<div>` here\n'],
  ['mended: code span holding a backtick', '<code>`&lt;img&gt;</code>', '`\\`&lt;img>`\n'],
  ['mended: code span never closed', '<p><code>&lt;img&gt;</p>', '`&lt;img>\n'],
  ['mended: stray code end before a span', '<p></code> x <code>&lt;i&gt;</code></p>', '` x `&lt;i>`\n'],
  ['mended: fence longer than a run inside the code', '<pre>```\n&lt;img&gt;</pre>', '````\n```\n<img>\n````\n'],
  ['mended: link target that breaks the link: percent-encoded, so it parses whole', '<a href="a b<img>`">L</a>', '[L](a%20b%3Cimg%3E&#96;)\n'],
  ['mended: parentheses in a target', '<a href="https://x.test/a_(b))">L</a>', '[L](https://x.test/a_%28b%29%29)\n'],
  ['mended: javascript: target leaves plain text', '<a href="javascript:alert(1)">点我</a>', '点我\n'],
  ['mended: a scheme hidden by case, tabs and leading controls', '<a href=" \x01JaVa&#9;Script:alert(1)">x</a><a href="vbscript:msgbox">y</a>', 'xy\n'],
  ['mended: data:text/html target leaves plain text', '<a href="data:text/html,<script>alert(1)</script>">d</a>', 'd\n'],
  ['mended: safe schemes stay links', '<a href="mailto:a@b.c">m</a> <a href="#second">s</a> <a href="rel/page">r</a>', '[m](mailto:a@b.c) [s](#second) [r](rel/page)\n'],
  ['mended: an image with a script address goes', '<img src="javascript:alert(1)" alt="x"><img src="data:text/html,x" alt="y">', '\n'],
  ['mended: a data picture stays', '<img src="data:image/png;base64,AAAA" alt="p">', '![p](data:image/png;base64,AAAA)\n'],
  ['mended: alt text cannot end the image early', '<img src="a.png" alt="x](javascript:alert(1)) [y">', '![x\\](javascript:alert(1)) \\[y](a.png)\n'],
  ['mended: alt text over lines stays one line', '<img src="a.png" alt="one\ntwo">', '![one two](a.png)\n'],
  ['mended: outer table written before an inner one', '<table><tr><td>o1</td></tr><tr><td>o2<table><tr><td>in</td></tr></table></td></tr></table>', '| o1 |\n| --- |\n| o2 |\n\nin\n'],
  ['mended: cells are decoded once', '<table><tr><td>&amp;lt;x&amp;gt;</td></tr><tr><td>1</td></tr></table>', '| &amp;lt;x&amp;gt; |\n| --- |\n| 1 |\n'],
  ['skipped element with nesting', '<nav><nav>a</nav>b</nav><p>c</p>', 'c\n'],
  ['self-closing skipped tag skips nothing', '<p>a<input type=text>b</p>', 'ab\n'],
  ['br in a cell is a space', '<table><tr><td>a<br>b</td></tr></table>', 'a b\n'],
  ['CR LF from the clipboard', '<p>a\r\nb</p>', 'a\nb\n'],
];

describe('imported links and pictures, rendered', () => {
  it.each([
    '<a href="javascript:alert(1)">a</a>',
    '<a href="JAVASCRIPT:alert(1)">a</a>',
    '<a href="java\nscript:alert(1)">a</a>',
    '<a href="vbscript:x">a</a>',
    '<a href="data:text/html;base64,PHNjcmlwdD4=">a</a>',
    '<img src="a.png" alt="x](javascript:alert(1))">',
    '<img src="a.png" alt="x]( javascript:alert(1) &quot;t&quot;)">',
    '<a href="x) [e](javascript:alert(1)">a</a>',
  ])('%s: one picture or plain text, and no script target', (input) => {
    const html = renderMarkdown(htmlToMarkdown(input));
    expect(html).not.toMatch(/href="(?:javascript|vbscript|data):/i);
    expect(html.match(/<img/g)?.length ?? 0).toBe(input.startsWith('<img') ? 1 : 0);
  });
});

describe('htmlToMarkdown of a huge table', () => {
  it('writes 200,000 rows without an exception', () => {
    const rows = '<tr><td>1</td><td>x</td></tr>'.repeat(200_000);
    const markdown = htmlToMarkdown(`<table><tr><th>n</th><th>v</th></tr>${rows}</table>`);
    expect(markdown.startsWith('| n | v |\n| --- | --- |\n| 1 | x |\n')).toBe(true);
    expect(markdown.split('\n').length).toBe(200_003);
  });
});

describe('htmlToMarkdown with the page address', () => {
  it.each([
    ['a relative picture', '<img src="img/a.png" alt="a">', '![a](https://site.test/post/img/a.png)\n'],
    ['a picture from the site root', '<img data-src="/static/b.jpg" src="x.gif">', '![](https://site.test/static/b.jpg)\n'],
    ['a picture without scheme', '<img src="//cdn.test/c.png">', '![](https://cdn.test/c.png)\n'],
    ['a relative link', '<a href="../other">o</a>', '[o](https://site.test/other)\n'],
    ['an in-page anchor stays', '<a href="#top">t</a>', '[t](#top)\n'],
    ['an absolute address stays', '<img src="http://other.test/d.png">', '![](http://other.test/d.png)\n'],
  ])('%s', (_name, input, expected) => {
    expect(htmlToMarkdown(input, { baseUrl: 'https://site.test/post/page.html' })).toBe(expected);
  });
});

describe('htmlToMarkdown', () => {
  it.each(golden)('%s', (_name, input, expected) => {
    expect(htmlToMarkdown(input)).toBe(expected);
  });

  it('stops indenting past the renderer\'s nesting depth', () => {
    const lines = htmlToMarkdown('<blockquote>'.repeat(150) + '<ul><li>a'.repeat(150) + 'x').trimEnd().split('\n');
    expect(lines[lines.length - 1]).toBe(`${'  '.repeat(maxIndentLevels)}${'> '.repeat(maxIndentLevels)}- ax`);
  });

  it('gives an empty text for input that is not text', () => {
    for (const input of [null, undefined, 42, {}, ['<p>x</p>']]) expect(htmlToMarkdown(input)).toBe('');
  });
});

const propertyRuns = Number(process.env.IMPORT_PROPERTY_RUNS) || 800;

function renderedDom(markdown: string): Document {
  return new DOMParser().parseFromString(`<body>${renderMarkdown(markdown)}</body>`, 'text/html');
}

// Elements and attributes that mean the page's text became live markup.
function liveMarkup(doc: Document): string[] {
  const found: string[] = [];
  for (const el of Array.from(doc.body.querySelectorAll('*'))) {
    if (/^(script|iframe|object|embed|style|svg|form|input)$/i.test(el.tagName)) found.push(el.tagName);
    for (const attr of Array.from(el.attributes)) if (/^on/i.test(attr.name)) found.push(`${el.tagName}[${attr.name}]`);
  }
  return found;
}

describe('escaped text stays text through the renderer', () => {
  it('a page showing an img tag as text gives that text and no img element', () => {
    const doc = renderedDom(htmlToMarkdown('<p>Look: &lt;img src=x onerror=alert(1)&gt; here</p>'));
    expect(doc.querySelector('img')).toBeNull();
    expect(doc.body.textContent).toContain('Look: <img src=x onerror=alert(1)> here');
  });

  const hostile: Array<[string, string]> = [
    ['in a heading and an item', '<h2>&lt;img src=x onerror=alert(1)&gt;</h2><ul><li>&lt;script&gt;alert(1)&lt;/script&gt;</li></ul>'],
    ['in a table cell', '<table><tr><td>&lt;img src=x onerror=alert(1)&gt;</td></tr><tr><td>1</td></tr></table>'],
    ['in a code span with a backtick', '<p><code>`&lt;img src=x onerror=alert(1)&gt;</code></p>'],
    ['after a stray code end', '<p></code>a<code>&lt;img src=x onerror=alert(1)&gt;</code></p>'],
    ['code span split over list items', '<ul><li><code>a</li></ul>x<code>&lt;img src=x onerror=alert(1)&gt;</code>'],
    ['in a code block holding a fence', '<pre>```\n&lt;img src=x onerror=alert(1)&gt;\n```</pre>'],
    ['in a link target', '<a href="x y<img src=x onerror=alert(1)>">L</a>'],
    ['in alt text with a broken address', '<img src="a b" alt="<img src=x onerror=alert(1)>">'],
    ['a comment hiding text', '<p>x\n<!-- c --> <code>&lt;img src=x onerror=alert(1)&gt;</code></p>'],
    // A mark right after a span's closing mark makes a run that closes nothing.
    ['a code span then an empty one left open', '<code>&lt;script&gt;</code><code>'],
    ['a code span then an empty one', '<p><code>&lt;img src=x onerror=alert(1)&gt;</code><code></code></p>'],
    ['a code span then another', '<p><code>&lt;img src=x onerror=alert(1)&gt;</code><code>b</code></p>'],
    ['a code span then a stray end', '<p><code>&lt;img src=x onerror=alert(1)&gt;</code></code>x</p>'],
  ];
  it.each(hostile)('%s', (_name, html) => {
    expect(liveMarkup(renderedDom(htmlToMarkdown(html)))).toEqual([]);
  });

  it('holds for generated mixes of tags, entities and Markdown marks', () => {
    const piece = fc.constantFrom(
      '<p>', '</p>', '<code>', '</code>', '<pre>', '</pre>', '<li>', '</li>', '<ul>', '</ul>', '<br>', '<table>',
      '<tr>', '<td>', '</td>', '</table>', '<blockquote>', '</blockquote>', '<a href="', '">', '</a>', '<img alt="',
      '" src="', '&lt;', '&gt;', '&amp;', '&lt;img src=x onerror=alert(1)&gt;', '&lt;script&gt;', '<!--', '-->',
      '`', '```', '\n', ' ', 'x', '*', '_', '[', ']', '(', ')', '|', '#', '>', '-', '1.', '"', "'", '\\',
    );
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 40 }), (pieces) => {
        const markdown = htmlToMarkdown(pieces.join(''));
        const body = markdown.slice(0, -1);
        expect(markdown === '' || (markdown.endsWith('\n') && body === body.trim())).toBe(true);
        expect(liveMarkup(renderedDom(markdown))).toEqual([]);
      }),
      { numRuns: propertyRuns },
    );
  }, propertyRuns > 800 ? 0 : 60_000);
});

describe('tokenizeHtml', () => {
  it('keeps a ">" inside quotes and leaves what is not a tag as text', () => {
    expect(tokenizeHtml('a<b title="x>y">c</b><!--d--><1<')).toEqual([
      { tag: '#text', text: 'a' },
      { tag: 'b', attrs: new Map([['title', 'x>y']]), closing: false, selfClosing: false },
      { tag: '#text', text: 'c' },
      { tag: 'b', attrs: new Map(), closing: true, selfClosing: false },
      { tag: '#text', text: '<!--d--><1<' },
    ]);
  });

  const ends: Array<[string, string, string[]]> = [
    ['unclosed quote is no tag, a later tag still is', '<a "x <b>', ['#text', 'b']],
    ['self-closing by "/>" or by being void', '<x/><img src=a><p>', ['x', 'img', 'p']],
    ['quotes of the other kind inside a value', `<a t='"' u="'">z`, ['a', '#text']],
  ];
  it.each(ends)('%s', (_name, html, tags) => {
    expect(tokenizeHtml(html).map((t) => t.tag)).toEqual(tags);
  });

  it('marks self-closing tags', () => {
    const [x, img, p] = tokenizeHtml('<x/><img src=a><p>') as Array<{ selfClosing: boolean }>;
    expect([x!.selfClosing, img!.selfClosing, p!.selfClosing]).toEqual([true, true, false]);
  });
});

describe('parseHtmlAttributes', () => {
  const rows: Array<[string, Record<string, string>]> = [
    [`A="1" b='2' c=3 d`, { a: '1', b: '2', c: '3' }],
    ['x=1 x=2', { x: '2' }],
    ['title="a &amp; b" data-x.y:z=v', { title: 'a & b', 'data-x.y:z': 'v' }],
    ['-bad=1 1no=2', { bad: '1', no: '2' }],
    ['a= "unclosed b=2', { b: '2' }],
    ['__proto__=p constructor=c', Object.fromEntries([['__proto__', 'p'], ['constructor', 'c']])],
  ];
  it.each(rows)('%s', (text, expected) => {
    expect(Object.fromEntries(parseHtmlAttributes(text))).toEqual(expected);
  });
});

describe('decodeEntities and imageSource', () => {
  it.each([
    ['&#39;&#x27;&apos;&quot;', `'''"`],
    ['&#12ab; &#x1F600; &#xD7FF;', '\u000C \u{1F600} \uD7FF'],
    ['&amp &constructor; &#; &#x;', '&amp &constructor; &#; &#x;'],
  ])('%s', (input, expected) => {
    expect(decodeEntities(input)).toBe(expected);
  });

  it('takes the first address that is not blank, lazy attributes first', () => {
    expect(imageSource(new Map([['src', 's'], ['data-original', ' '], ['data-actualsrc', 'a']]))).toBe('a');
    expect(imageSource(new Map([['src', '']]))).toBe('');
  });
});
