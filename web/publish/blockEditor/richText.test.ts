// @vitest-environment jsdom
// A block text in a rich field: nothing in it becomes live in the page, and
// what the field gives back means to a Markdown renderer what the text meant,
// also after an edit elsewhere in the field.
import MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { fillField, readField, scrubField, toFieldContent } from './richText';

const md = new MarkdownIt('default', { html: true, linkify: true });
const render = (text: string) => md.renderInline(text);

function field(text: string) {
  const element = document.createElement('div');
  const content = toFieldContent(text);
  fillField(element, content, 'n1');
  return { element, content, read: () => readField(element, content.chips, 'n1') };
}

/** What typing one word at the end of the field leaves. */
function typedAtEnd(text: string, word: string) {
  const f = field(text);
  f.element.append(document.createTextNode(word));
  return f.read();
}

const hostile = [
  ['an image with a handler', '看 <img src=x onerror="alert(1)"> 这里'],
  ['a script', '前<script>alert(1)</script>后'],
  ['a script URL in a link', '<a href="javascript:alert(1)">点</a>'],
  ['a script URL in a Markdown link', '[点](javascript:alert(1))'],
  ['a frame, a form, a style, a base, a meta, a link', '<iframe src="https://x.test"></iframe><form action="/"><input></form><style>*{}</style><base href="/"><meta http-equiv="refresh" content="0"><link rel="stylesheet" href="x">'],
  ['an SVG with a handler', '<svg onload="alert(1)"><circle/></svg>'],
  ['a handler on kept markup', '<b onclick="alert(1)" onmouseover=alert(2)>粗</b>'],
];

describe('what a field is loaded with', () => {
  it.each(hostile)('%s is not live', (_, text) => {
    const { element } = field(text);
    expect(element.querySelector('script, style, iframe, form, input, base, meta, link, svg')).toBeNull();
    for (const node of element.querySelectorAll('*')) {
      for (const attr of node.attributes) {
        expect(attr.name).not.toMatch(/^on/i);
        expect(attr.value).not.toMatch(/^\s*javascript:/i);
      }
    }
  });

  it.each(hostile)('%s is given back as it was', (_, text) => {
    expect(field(text).read()).toBe(text);
  });
});

const tricky = [
  ['a lone ampersand', '买 1 送 1 & 包邮'],
  ['a less-than sign before a letter', 'a <b c and x<y'],
  ['an autolink', '官网 <https://shop.test/a?b=1&c=2> 见'],
  ['an e-mail autolink', '写信 <me@shop.test>'],
  ['a code span with markup', '用 `<div class="a">&amp;</div>` 包住'],
  ['a numeric entity', '星号 &#42;不是强调&#42;'],
  ['named entities', '&copy; 2024 &amp; &lt;tag&gt; &nbsp;'],
  ['escapes', '\\<b\\> 和 \\& 和 \\*'],
  ['a comment', '前<!-- 备注 -->后'],
  ['kept inline markup', '<b>粗</b> <em>斜</em> <span style="color:red">红</span><br>下一行'],
  ['an unknown tag', '<custom-tag data-x="1">内容</custom-tag>'],
  ['an unclosed backtick', '半个 ` 反引号 <i>斜</i>'],
  ['a start tag never closed', '<b>粗到底'],
  ['tags closed out of order', '<b><i>交错</b></i>'],
  ['an end tag without its start', '多余</i>的结束'],
  ['a picture with an unlisted attribute', '<img src="a.png" loading="lazy">'],
  ['the private-use characters themselves', '\ue000\ue001 <x-a> \ue0000\ue000'],
];

describe('what a field gives back', () => {
  it.each(tricky)('%s: means the same when nothing is typed', (_, text) => {
    expect(render(field(text).read())).toBe(render(text));
  });

  it.each(tricky)('%s: means the same after typing elsewhere', (_, text) => {
    expect(render(typedAtEnd(text, '加'))).toBe(render(`${text}加`));
  });

  it('writes typed markup characters as entities the renderer reads as text', () => {
    const typed = typedAtEnd('价格', ' <5 & >3');
    expect(typed).toBe('价格 &lt;5 &amp; &gt;3');
    expect(render(typed)).toBe(render('价格 \\<5 & >3'));
  });

  it('does not let one field read the chips of another', () => {
    const a = field('<https://a.test>');
    const b = document.createElement('div');
    b.append(a.element.firstChild!.cloneNode(true));
    expect(readField(b, [], 'n2')).not.toContain('https://a.test>');
  });
});

describe('cleaning what the engine put in', () => {
  it('unwraps unknown markup, removes dangerous elements and attributes, keeps chips', () => {
    const f = field('旧 <https://a.test>');
    const dropped = document.createElement('div');
    dropped.innerHTML = '<font-x>字</font-x><script>alert(1)</script><img src="javascript:alert(1)" onerror="x()"><a href="https://ok.test" onclick="x()">链</a>';
    f.element.append(...dropped.childNodes);
    scrubField(f.element, 'n1');
    expect(f.read()).toBe('旧 <https://a.test>字<img><a href="https://ok.test">链</a>');
  });
});
