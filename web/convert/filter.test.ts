import { describe, expect, it } from 'vitest';
import { cleanPastedHtml, countImages, filterForPlatform, filterStyleAttributes, filterStyleDeclarations } from './filter';

describe('filterStyleDeclarations', () => {
  it.each([
    ['position: absolute; color: red; WIDTH: 10px', 'color: red'],
    ['max-width: 100%;', ''],
    ['overflow: hidden; overflow-x: auto; Flex-Grow:1', 'overflow-x: auto'],
    ['  ;; color : blue ;; ', 'color : blue'],
    ['bogus; :orphan; z-index: 3; gap:0; margin: 0', 'bogus;margin: 0'],
    ['background: url(a;b)', 'background: url(a;b)'],
  ])('%j -> %j', (css, expected) => {
    expect(filterStyleDeclarations(css)).toBe(expected);
  });
});

describe('filterStyleAttributes', () => {
  it('filters every double-quoted style and keeps emptied ones', () => {
    expect(filterStyleAttributes('<div STYLE="width: 1px; color: red;"><p style="float: left">x</p><i style=\'top:0\'>y</i></div>')).toBe(
      '<div style="color: red"><p style="">x</p><i style=\'top:0\'>y</i></div>',
    );
  });
});

describe('cleanPastedHtml', () => {
  const pasted = '<style>\n.a{}\n</style><section data-block-id="b1" data-block-id="b2" class="k">x</section><STYLE media="x">p{}</Style><a onclick="go()" ONMOUSEOVER = "x" onfocus=\'y\' onblur=z>l</a>';

  it('removes style elements and block ids for weixin only, handlers for everyone', () => {
    expect(cleanPastedHtml(pasted, 'weixin')).toBe(
      '<section data-block-id="b2" class="k">x</section><a onfocus=\'y\' onblur=z>l</a>',
    );
    for (const id of ['zhihu', 'generic', 'nope', 'Weixin']) {
      expect(cleanPastedHtml(pasted, id)).toBe(
        '<style>\n.a{}\n</style><section data-block-id="b1" data-block-id="b2" class="k">x</section><STYLE media="x">p{}</Style><a onfocus=\'y\' onblur=z>l</a>',
      );
    }
  });

  it('leaves an unclosed style element alone', () => {
    expect(cleanPastedHtml('<p>a</p></style><style>b', 'weixin')).toBe('<p>a</p></style><style>b');
  });
});

describe('filterForPlatform', () => {
  const html = '<style>x</style><blockquote style="border-left: 4px solid #d0d7de; position: fixed;">q</blockquote>';

  it.each([
    ['weixin', '<blockquote style="border-left: 4px solid #d0d7de">q</blockquote>'],
    // zhihu recolours only text written with the trailing semicolon, which the filter has just removed
    ['zhihu', '<style>x</style><blockquote style="border-left: 4px solid #d0d7de">q</blockquote>'],
    ['unknown-id', '<style>x</style><blockquote style="border-left: 4px solid #d0d7de">q</blockquote>'],
  ])('%s', (id, expected) => {
    expect(filterForPlatform(html, id)).toBe(expected);
  });

  it('applies the platform postProcess after filtering', () => {
    expect(filterForPlatform('<p>border-left: 4px solid #d0d7de;</p>', 'zhihu')).toBe('<p>border-left: 4px solid #0084ff;</p>');
  });

  it('adds no style', () => {
    expect(filterForPlatform('<p>a</p><h2>b</h2>', 'weixin')).toBe('<p>a</p><h2>b</h2>');
  });
});

describe('countImages', () => {
  it.each([
    ['', 0, 0],
    ['<img src="https://a/b.png"><img src="b.png">', 2, 1],
    ['<img>', 0, 0],
    ['<IMG SRC = "HTTP://x">', 1, 0],
    ['<img alt="x" src="data:image/png;base64,AA"><img src=\'https://x\'><img src="">', 3, 3],
    ['<img data-src="https://x" src="file:///c/x.png">', 1, 1],
    ['<img src="https://a" src="b">', 1, 0],
  ])('%j gives total %i, local %i', (html, total, local) => {
    expect(countImages(html)).toEqual({ total, local });
  });
});
