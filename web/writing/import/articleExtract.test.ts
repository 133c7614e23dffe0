import { describe, expect, it } from 'vitest';
import { extractArticle, fallbackLabel, htmlToMarkdown, innerHtmlOf, stripBoilerplate, visibleCharCount } from './index';

const text = (n: number) => '文'.repeat(n);

describe('extractArticle', () => {
  const rows: Array<[string, string, { html: string; source: string; fallback: boolean }]> = [
    [
      'a public-account body',
      `<body><nav>menu</nav><div class="rich_media_content" id="js_content"><p>${text(30)}</p></div><div>comments</div></body>`,
      { html: `<p>${text(30)}</p>`, source: '公众号正文（#js_content）', fallback: false },
    ],
    [
      '29 visible characters are passed over for the next entry',
      `<div id="js_content">${text(29)}</div><div id="article-body">${text(40)}</div>`,
      { html: text(40), source: '文章正文（#article…）', fallback: false },
    ],
    [
      '30 are enough',
      `<div id="js_content">${text(30)}</div><div id="article-body">${text(40)}</div>`,
      { html: text(30), source: '公众号正文（#js_content）', fallback: false },
    ],
    [
      'entry 10 finds ids that begin with content',
      `<div id="content-wrap"><p>${text(30)}</p></div>`,
      { html: `<p>${text(30)}</p>`, source: '正文容器（#content…）', fallback: false },
    ],
    [
      'the candidate is the next element of the entry\'s tag',
      `<section id="js_content"><p>short</p></section><div class="x">${text(30)}</div>`,
      { html: text(30), source: '公众号正文（#js_content）', fallback: false },
    ],
    [
      'a search text first seen in a style sheet',
      `<style>/* id="main-content" */</style><p>x</p><div>${text(31)}</div><div id="main-content">other</div>`,
      { html: text(31), source: '文章正文（#main-content）', fallback: false },
    ],
    [
      'an article element when no container holds enough',
      `<div id="js_content">tiny</div><ARTICLE class="post">${text(30)}</ARTICLE>`,
      { html: text(30), source: '<article> 元素', fallback: false },
    ],
    [
      'main after a short article',
      `<article>tiny</article><main>${text(30)}</main>`,
      { html: text(30), source: '<main> 元素', fallback: false },
    ],
    [
      'the whole page, cleaned, without a body tag',
      `<nav>menu</nav><p>short</p><script>x()</script><div class="share-bar">s</div>`,
      { html: '<p>short</p>', source: fallbackLabel, fallback: true },
    ],
    [
      'what follows the body tag',
      `<head><title>t</title></head><BODY class="b"><p>only this</p></BODY>`,
      { html: '<p>only this</p></BODY>', source: fallbackLabel, fallback: true },
    ],
    ['empty input', '', { html: '', source: '空文档', fallback: true }],
    ['white space', ' \n ', { html: '', source: '空文档', fallback: true }],
  ];
  it.each(rows)('%s', (_name, page, expected) => {
    expect(extractArticle(page)).toEqual(expected);
  });

  it('calls input that is not text an empty document', () => {
    expect(extractArticle(null)).toEqual({ html: '', source: '空文档', fallback: true });
  });

  it('takes a lower minimum when given one', () => {
    expect(extractArticle('<div id="js_content">abc</div>', 3).source).toBe('公众号正文（#js_content）');
  });
});

describe('visibleCharCount', () => {
  it.each([
    ['<p>Hello &amp; world</p>', 10],
    ['<script>var a = 1;</script>', 7],
    ['a < b', 3],
    ['x<b', 3],
    ['&#x3042;&NBSP;\u3000\u00a0z', 1],
    ['\u{1F600}', 2],
  ])('%s', (html, count) => {
    expect(visibleCharCount(html)).toBe(count);
  });
});

describe('innerHtmlOf', () => {
  it.each([
    ['counts nesting of the same name', '<div>a<div>b</div>c</div>d', 0, 'a<div>b</div>c'],
    ['a tag ending in "/>" leaves the depth alone', '<div>a<div />b</div>c', 0, 'a<div />b'],
    ['an element that never closes gives the rest', '<div class="x">a<div>b</div>', 0, 'a<div>b</div>'],
    ['opens at or after the position', '<div>1</div><div>2</div>', 1, '2'],
    ['only tags of the name are counted', '<div>a<span></div></span>', 0, 'a<span>'],
    ['names that only begin the same do not count', '<div>a<divider></div>', 0, 'a<divider>'],
    ['none', '<p>x</p>', 0, ''],
    ['an opening without ">" is none', '<div class="x"', 0, ''],
  ])('%s', (_name, html, start, expected) => {
    expect(innerHtmlOf(html, start, 'div')).toBe(expected);
  });
});

describe('stripBoilerplate', () => {
  it.each([
    ['an element marked share, in any case, up to the first end tag', '<div class="Top SHARE-bar">x<div>y</div>z</div>w', 'z</div>w'],
    ['any attribute ending in id counts', '<span data-id="related-1">r</span>k', 'k'],
    ['single-quoted values are not looked at', "<div class='share'>k</div>", "<div class='share'>k</div>"],
    ['a value holding the word inside another attribute does not count', '<div title="share">k</div>', '<div title="share">k</div>'],
    ['a marked element with no end tag stays', '<div class="share">k', '<div class="share">k'],
    ['nested nav leaves a stray end tag', '<nav><nav>a</nav>b</nav>c', 'b</nav>c'],
    ['scripts go, a lone opening tag goes alone', '<script>x</script>a<SCRIPT src=y>b', 'ab'],
    ['end tags written with spaces do not end an element', '<style>x</ style>y</style>z', 'z'],
  ])('%s', (_name, html, expected) => {
    expect(stripBoilerplate(html)).toBe(expected);
  });

  it('leaves a stray end tag that the converter then ignores', () => {
    expect(htmlToMarkdown(stripBoilerplate('<nav><nav>a</nav>b</nav><p>c</p>'))).toBe('bc\n');
  });
});
