import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { renderMarkdown } from './renderer';
import { collapseCss, listStart, styledOpenTag } from './adapt';
import { PlatformAdapter, getPlatformAdapter, makePlatformAdapter } from './platforms';

const generic = getPlatformAdapter('generic');
const P = 'margin: 0 0 1em;';
const LIST = 'margin: 0 0 1em; padding-left: 1.6em;';
const LI = 'margin: 0.35em 0; list-style-position: outside;';
const PRE = 'margin: 1.2em 0; padding: 1em; background: #f6f8fa; border-radius: 6px; overflow-x: auto; font-size: 0.9em; line-height: 1.5;';
const QUOTE = 'margin: 1.2em 0; padding: 0.6em 1em; border-left: 4px solid #d0d7de; color: #57606a; background: #f6f8fa;';

describe('helpers', () => {
  it('collapses white space in CSS', () => {
    expect(collapseCss('  a:\t1;\n\n b: 2;  ')).toBe('a: 1; b: 2;');
  });

  it('writes a styled opening tag under the mapped name', () => {
    expect(styledOpenTag('blockquote', ' color:  red; ')).toBe('<section style="color: red;">');
    expect(styledOpenTag('h3', '')).toBe('<h3 style="">');
  });

  it.each([
    ['', 1],
    [' start="3"', 3],
    [" START='7'", 7],
    [' start=0', 0],
    [' data-start="9"', 1],
    [' start="abc"', 1],
    [' start="99999999999999999999"', 1],
  ])('reads the list start from %j as %i', (attributes, start) => {
    expect(listStart(attributes)).toBe(start);
  });
});

describe('adapt (generic profile)', () => {
  it.each([
    ['empty input', '', ''],
    ['surrounding white space', '\n  <p>a</p>\n\n', `<section style="${P}">a</section>`],
    ['paragraph attributes are dropped', '<p class="x" data-k="v" align="center">a</p>', `<section style="${P}">a</section>`],
    ['upper-case tags', '<P>a</P>', `<section style="${P}">a</section>`],
    ['heading keeps its level, loses its id', '<h2 id="intro">T</h2>', '<h2 style="margin: 1.8em 0 1em; font-size: 1.5em; font-weight: 700; line-height: 1.4;">T</h2>'],
    ['pre is not a paragraph', '<pre>x</pre>', `<pre style="${PRE}">x</pre>`],
    ['param and picture are not paragraphs', '<param name="a"><picture></picture>', '<param name="a"><picture></picture>'],
    ['block quote becomes a section', '<blockquote>\n<p>q</p>\n</blockquote>', `<section style="${QUOTE}">\n<section style="${P}">q</section>\n</section>`],
    ['inline code is bare', '<p><code>x</code></p>', `<section style="${P}"><code>x</code></section>`],
    ['links and images keep attributes and get no style', '<a href="u" title="t">l</a><img src="i.png" alt="a">', '<a href="u" title="t">l</a><img src="i.png" alt="a">'],
    ['a bare raw link gets the link style', '<a>l</a>', '<a style="color: #0969da; text-decoration: none;">l</a>'],
    ['aligned cells keep only their alignment', '<th style="text-align:right">h</th><td>d</td>', '<th style="text-align:right">h</th><td style="border: 1px solid #d0d7de; padding: 0.5em 0.75em;">d</td>'],
    ['s is not section, strong is not s', '<s>a</s><strong>b</strong><section>c</section>', '<s style="text-decoration: line-through; color: #8b949e;">a</s><strong style="font-weight: 700;">b</strong><section>c</section>'],
    ['rules stay', '<hr>', '<hr style="margin: 2em 0; border: none; border-top: 1px solid #d0d7de;">'],
  ])('%s', (_label, html, expected) => {
    expect(generic.adapt(html)).toBe(expected);
  });

  it.each([
    ['double-quoted class and id', '<span class="a" id="b">x</span>', '<span>x</span>'],
    ['any letter case and white space', '<span\n  CLASS="a"\tId="b">x</span>', '<span>x</span>'],
    ['names that only end in id or class', '<span data-id="1" data-class="2">x</span>', '<span data-id="1" data-class="2">x</span>'],
    ['single-quoted values', "<span class='a' id='b'>x</span>", "<span class='a' id='b'>x</span>"],
    ['text that merely mentions them', '<section>class=&quot;a&quot; id=x</section>', '<section>class=&quot;a&quot; id=x</section>'],
  ])('class and id removal: %s', (_label, html, expected) => {
    expect(generic.adapt(html)).toBe(expected);
  });
});

describe('lists', () => {
  it('keeps an ordered list numbered from its start', () => {
    expect(generic.adapt(renderMarkdown('3. three\n4. four\n'))).toBe(
      [
        `<section style="${LIST} list-style-type: decimal; counter-reset: list-item 2;">`,
        `<li style="${LI} counter-set: list-item 3;">three</li>`,
        `<li style="${LI}">four</li>`,
        '</section>',
      ].join('\n'),
    );
  });

  it('numbers a list from 1 without touching its first item', () => {
    const html = generic.adapt(renderMarkdown('1. one\n2. two\n'));
    expect(html.startsWith(`<section style="${LIST} list-style-type: decimal; counter-reset: list-item 0;">\n<li style="${LI}">one</li>`)).toBe(true);
  });

  it('keeps bullets and gives nested lists their own counters', () => {
    expect(generic.adapt(renderMarkdown('5. a\n   - b\n   - c\n6. d\n'))).toBe(
      [
        `<section style="${LIST} list-style-type: decimal; counter-reset: list-item 4;">`,
        `<li style="${LI} counter-set: list-item 5;">a`,
        `<section style="${LIST} list-style-type: disc; counter-reset: list-item 0;">`,
        `<li style="${LI}">b</li>`,
        `<li style="${LI}">c</li>`,
        '</section>',
        '</li>',
        `<li style="${LI}">d</li>`,
        '</section>',
      ].join('\n'),
    );
  });

  it('takes the start of a raw ordered list in any quoting', () => {
    expect(generic.adapt("<OL start='0' reversed><li>z</li></OL>")).toBe(
      `<section style="${LIST} list-style-type: decimal; counter-reset: list-item -1;"><li style="${LI} counter-set: list-item 0;">z</li></section>`,
    );
  });
});

describe('code', () => {
  const block = renderMarkdown('```js\n// hi\nconst f = () => "s";\n```\n');

  it('moves the theme surface onto the pre and leaves the code element bare', () => {
    const html = generic.adapt(block);
    expect(html.startsWith(
      '<pre style="margin: 1.2em 0; padding: 1em; border-radius: 6px; overflow-x: auto; font-size: 0.9em; line-height: 1.5; color: #18181b; background: #f6f7f9;"><code>',
    )).toBe(true);
    expect(html).not.toMatch(/class=/);
  });

  it.each([
    ['velmora-light', '<span style="color: #7c3aed;">const</span>', '<span style="color: #71717a; font-style: italic;">// hi</span>', '#f6f7f9'],
    ['one-dark', '<span style="color: #c678dd;">const</span>', '<span style="color: #5c6370; font-style: italic;">// hi</span>', '#282c34'],
  ])('keeps the %s token colours inline', (theme, keyword, comment, background) => {
    const html = generic.adapt(block, theme);
    expect(html).toContain(keyword);
    expect(html).toContain(comment);
    expect(html).toContain(`background: ${background};"><code>`);
  });

  it('resolves compound selectors like the style sheet would', () => {
    const spans = '<span class="hljs-title function_">f</span><span class="hljs-title class_">C</span><span class="hljs-title">t</span><span class="hljs-params">p</span><span class="hljs-deletion">-</span>';
    expect(generic.adapt(spans)).toBe(
      '<span style="color: #2563eb;">f</span><span style="color: #0891b2;">C</span><span style="color: #2563eb;">t</span><span>p</span><span style="color: #ef4444;">-</span>',
    );
  });

  it('keeps the pre style of the adapter apart from the colours', () => {
    const html = getPlatformAdapter('juejin').adapt(block, 'one-dark');
    expect(html.startsWith(
      '<pre style="margin: 1.2em 0; padding: 1em; border-radius: 8px; font-size: 0.88em; line-height: 1.6; overflow-wrap: anywhere; white-space: pre-wrap; color: #abb2bf; background: #282c34;"><code>',
    )).toBe(true);
  });

  it('leaves indented and raw code without theme colours', () => {
    expect(generic.adapt(renderMarkdown('    x\n'))).toBe(`<pre style="${PRE}"><code>x\n</code></pre>`);
    expect(generic.adapt('<pre class="x"><code class="language-y">z</code></pre>')).toBe('<pre><code>z</code></pre>');
  });

  it('rewrites sideways scrolling into wrapping only when the profile wraps code', () => {
    const wrapping = makePlatformAdapter({ id: 'w', name: 'W', maxContentWidth: 600, keepHr: true, codeWrap: false, maxChars: null });
    expect(wrapping.adapt('<pre>x</pre>')).toBe(
      '<pre style="margin: 1.2em 0; padding: 1em; background: #f6f8fa; border-radius: 6px; overflow-wrap: anywhere; white-space: pre-wrap; font-size: 0.9em; line-height: 1.5;">x</pre>',
    );
  });
});

describe('platform styles', () => {
  const article = renderMarkdown('## H2\n\n### H3\n\npara\n\n> quote\n');

  it('weixin: green bars on h2 and h3, 16px paragraphs', () => {
    const html = getPlatformAdapter('weixin').adapt(article);
    expect(html).toContain('<h2 style="margin: 1.8em 0 1em; font-size: 1.5em; font-weight: 700; line-height: 1.4; border-left: 4px solid #07c160; padding-left: 10px;">H2</h2>');
    expect(html).toContain('<h3 style="margin: 1.6em 0 0.8em; font-size: 1.3em; font-weight: 700; line-height: 1.45; border-left: 4px solid #07c160; padding-left: 10px;">H3</h3>');
    expect(html).toContain('<section style="margin: 0 0 1em; font-size: 16px; line-height: 1.75; color: #3f3f3f; letter-spacing: 0.05em;">para</section>');
  });

  it('zhihu: recolours the quote bar, including text that reads the same', () => {
    const html = getPlatformAdapter('zhihu').adapt(`${article}<p>border-left: 4px solid #d0d7de;</p>`);
    expect(html).not.toContain('#d0d7de');
    expect(html).toContain('<section style="margin: 1.2em 0; padding: 0.6em 1em; border-left: 4px solid #0084ff; color: #57606a; background: #f6f8fa;">');
    expect(html).toContain('>border-left: 4px solid #0084ff;</section>');
  });

  it('drops tags with their content when an adapter asks for it', () => {
    class Dropping extends PlatformAdapter {
      override dropTags() {
        return ['iframe', 'p'];
      }
    }
    const adapter = new Dropping({ id: 'd', name: 'D', maxContentWidth: 600, keepHr: true, codeWrap: true, maxChars: null });
    expect(adapter.adapt('<iframe src="x">\ninside\n</iframe><IFRAME/><p>gone</p><iframe x><pre>kept</pre>')).toBe(`<pre style="${PRE}">kept</pre>`);
  });
});

describe('structure', () => {
  // Markdown without raw HTML: what the converter opens it also closes, and no class or id survives.
  const markdownText = fc
    .array(
      fc.constantFrom('# h', '## h', 'para *em* **b** `c`', '> q', '1. a', '3. b', '- c', '  - d', '```js\nlet x = 1;\n```', '```\nplain\n```', '---', '| a | b |\n|---|--:|\n| 1 | 2 |', '[l](u)', '', 'x ~~y~~'),
      { maxLength: 20 },
    )
    .map((lines) => lines.join('\n'));

  it('balances sections and strips classes and ids for every platform', () => {
    fc.assert(
      fc.property(markdownText, fc.constantFrom('weixin', 'zhihu', 'juejin', 'generic', 'csdn'), (text, id) => {
        const html = getPlatformAdapter(id).adapt(renderMarkdown(text));
        expect(html.split('<section').length).toBe(html.split('</section>').length);
        expect(html).not.toMatch(/\s(class|id)="/);
        expect(html).not.toMatch(/<(p|ul|ol|blockquote)[\s>]/);
        expect(html).toBe(html.trim());
      }),
      { numRuns: 200 },
    );
  });
});
