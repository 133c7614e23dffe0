// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderMarkdown, withHighlightCss } from '../../convert';
import { countImgTags, dataUrlToBytes, pngFileName } from './bytes';
import { printFrameLingerMs, printHtml, printLoadWaitMs, printPage, printSandbox } from './print';
import {
  buildSvg,
  drawsNothing,
  fallbackScales,
  measureHtmlHeight,
  measureLoadLimitMs,
  normalizeRasterizeOptions,
  rasterizeHtml,
  rasterizeMessages,
  svgForeignObject,
  xhtmlAsHtml,
} from './rasterize';
import { sanitizeHtml } from './sanitize';

function parsesAsXml(text: string): boolean {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  return doc.getElementsByTagName('parsererror').length === 0;
}

describe('sanitizeHtml', () => {
  it('turns rendered Markdown into XHTML that an SVG image can hold', () => {
    const html = renderMarkdown('# 标题\n\n一行<br>两行\n\n---\n\n![图](</home/u/a b.png>)\n\n&nbsp;表\f格\n\n```js\nif (a < b && c) {}\n```\n');
    const clean = sanitizeHtml(html);
    expect(clean).toContain('<br />');
    expect(clean).toContain('<hr />');
    expect(clean).toMatch(/<img [^>]*\/>/);
    // The form feed, kept by the HTML parser, is not an XML character.
    expect(clean).not.toContain('\f');
    expect(parsesAsXml(svgForeignObject(clean, 677, 100, 24, '#ffffff'))).toBe(true);
  });

  it.each([
    ['a script element', '<p>a</p><script>alert(1)</script>', '<p>a</p>'],
    ['a handler attribute', '<img src="x.png" onerror="alert(1)">', '<img src="x.png" decoding="sync" />'],
    ['an SVG element', '<p>a</p><svg><circle r="1"/></svg>', '<p>a</p>'],
    ['a javascript address', '<a href="javascript:alert(1)">l</a>', '<a>l</a>'],
  ])('removes %s', (_name, input, expected) => {
    expect(sanitizeHtml(input)).toBe(expected);
  });

  it('keeps a leading style element, so the code colours stay', () => {
    expect(sanitizeHtml('<style>.hljs-keyword{color:#d73a49}</style><p>x</p>')).toBe('<style>.hljs-keyword{color:#d73a49}</style><p>x</p>');
  });

  it('gives the empty text for markup that sanitising removes entirely', () => {
    expect(sanitizeHtml('<script>1</script>')).toBe('');
  });

  it('writes the same tree back as HTML for the measuring frame, style text unescaped', () => {
    const clean = sanitizeHtml('<style>p > b{color:red}</style><p>a<br>b &amp; c</p>');
    expect(clean).toContain('p &gt; b');
    expect(xhtmlAsHtml(clean)).toBe('<style>p > b{color:red}</style><p>a<br>b &amp; c</p>');
  });
});

describe('file names and bytes', () => {
  it.each([
    ['  长文.MD  ', '长文.png'],
    ['.md', '未命名.png'],
    ['notes.txt', 'notes.txt.png'],
    ['report.markdown', 'report.png'],
    ['page.HTM', 'page.png'],
    ['a.md.md', 'a.md.png'],
    ['', '未命名.png'],
  ])('pngFileName(%j) is %j', (name, expected) => {
    expect(pngFileName(name)).toBe(expected);
  });

  it('gives exactly the bytes of a PNG data URL', () => {
    const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255];
    const url = 'data:image/png;base64,' + btoa(String.fromCharCode(...png));
    expect(Array.from(dataUrlToBytes(url))).toEqual(png);
    expect(Array.from(dataUrlToBytes('data:image/png;BASE64,AQI='))).toEqual([1, 2]);
  });

  it.each([
    ['image/png;base64,AAAA', '不是 data URL'],
    ['data:image/png;base64', 'data URL 缺少分隔逗号'],
    ['data:text/plain,hello', '只支持 base64 编码的 data URL'],
    ['data:text/plain;charset=utf-8,a;base64', '只支持 base64 编码的 data URL'],
  ])('dataUrlToBytes(%j) fails with %j', (url, message) => {
    expect(() => dataUrlToBytes(url)).toThrow(message);
  });

  it('passes on the decoder’s own failure for invalid base64', () => {
    expect(() => dataUrlToBytes('data:image/png;base64,@@@')).toThrow();
  });

  it.each([
    ['<img>', 1],
    ['<IMG SRC="a.png">', 1],
    ['<p><img src="a"><img/></p>', 2],
    ['<imgx src="a">', 0],
    ['<image href="a">', 0],
    ['', 0],
  ])('countImgTags(%j) is %d', (html, count) => {
    expect(countImgTags(html)).toBe(count);
  });
});

describe('rasterizer options and SVG', () => {
  it.each([
    [{}, { width: 677, padding: 24, scale: 2, background: '#ffffff' }],
    [{ scale: 5 }, { scale: 3 }],
    [{ scale: 0.5 }, { scale: 1 }],
    [{ scale: 1.5 }, { scale: 1.5 }],
    [{ width: 0 }, { width: 1 }],
    [{ width: 676.6 }, { width: 677 }],
    [{ padding: -3 }, { padding: 0 }],
    [{ padding: 10.4 }, { padding: 10 }],
    [{ width: Number.NaN, scale: Number.POSITIVE_INFINITY }, { width: 677, scale: 2 }],
    [{ background: '' }, { background: '#ffffff' }],
  ])('normalises %j', (options, expected) => {
    expect(normalizeRasterizeOptions(options)).toMatchObject(expected);
  });

  it('lowers the scale towards 1 when the engine refuses the canvas', () => {
    expect(fallbackScales(2)).toEqual([2, 1.5, 1]);
    expect(fallbackScales(3)).toEqual([3, 2, 1]);
    expect(fallbackScales(1)).toEqual([1]);
  });

  it('writes the SVG with the sizes, the background and the padding', () => {
    expect(svgForeignObject('<p>x</p>', 677, 300.2, 24, '#fff"<&')).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" width="677" height="300" viewBox="0 0 677 300">' +
        '<rect x="0" y="0" width="100%" height="100%" fill="#fff&quot;&lt;&amp;"/>' +
        '<foreignObject x="0" y="0" width="100%" height="100%">' +
        '<div xmlns="http://www.w3.org/1999/xhtml" style="padding:24px;"><p>x</p></div></foreignObject></svg>',
    );
    expect(svgForeignObject('', 0, 0, -1)).toContain('width="1" height="1" viewBox="0 0 1 1"');
  });

  it('builds no SVG when nothing is left after sanitising', () => {
    expect(buildSvg('<script>1</script>', 10)).toEqual({ clean: '', svg: '' });
    expect(buildSvg('<p>a</p>', 10, { width: 100, padding: 0 }).svg).toContain('viewBox="0 0 100 10"');
  });

  it.each([
    ['   \n\t'],
    ['<script>alert(1)</script>'],
    [''],
    // An empty document's body: the theme's rules and nothing to draw.
    [withHighlightCss('', 'one-dark')],
    [withHighlightCss('\n', 'velmora-light') + '<style>p{}</style>\n'],
  ])('refuses an empty body (%j)', async (html) => {
    await expect(rasterizeHtml(html)).rejects.toThrow(rasterizeMessages.empty);
  });

  it('a style element with something after it is not empty', () => {
    expect(drawsNothing(sanitizeHtml(withHighlightCss('<p>字</p>', 'one-dark')))).toBe(false);
    expect(drawsNothing(sanitizeHtml(withHighlightCss('<hr>', 'one-dark')))).toBe(false);
    expect(drawsNothing(sanitizeHtml(withHighlightCss('', 'one-dark')))).toBe(true);
  });
});

describe('measuring in a frame of its own', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  // A page of tens of megabytes takes longer than any short wait to load: a
  // height read before its load is one pixel, and the export came out empty.
  it('fails clearly when the frame has not loaded within the limit, and removes it', async () => {
    vi.useFakeTimers();
    const measured = measureHtmlHeight('<p>x</p>', 677, 24).then(
      (height) => height,
      (thrown: unknown) => thrown,
    );
    await vi.advanceTimersByTimeAsync(measureLoadLimitMs - 1);
    expect(document.querySelector('iframe')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(await measured).toEqual(new Error(rasterizeMessages.unmeasured));
    expect(document.querySelector('iframe')).toBeNull();
  });

  it('reads the height once the frame has loaded', async () => {
    const measured = measureHtmlHeight('<p>x</p>', 677, 24);
    const frame = document.querySelector('iframe')!;
    frame.contentDocument!.body.innerHTML = '<div id="measure"></div>';
    Object.defineProperty(frame.contentDocument!.getElementById('measure')!, 'scrollHeight', { value: 812.2 });
    frame.dispatchEvent(new Event('load'));
    expect(await measured).toBe(813);
  });
});

describe('printing', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('writes the print page with its fixed head and the body unchanged', () => {
    const page = printPage('A <b> & "c"', '<p onclick="x">正文</p>');
    const lines = page.split('\n');
    expect(lines.slice(0, 5)).toEqual(['<!doctype html>', '<html lang="zh-CN">', '<head>', '<meta charset="utf-8">', '<title>A &lt;b&gt; &amp; &quot;c&quot;</title>']);
    expect(page).not.toContain('viewport');
    expect(lines).toContain('<p onclick="x">正文</p>');
    expect(lines.at(-1)).toBe('</html>');
  });

  async function printWith(print: () => void) {
    vi.useFakeTimers();
    // Settled into a value at once, so a failure is never left unhandled while time moves.
    const started = printHtml('<!doctype html><p>x</p>').then(
      () => null,
      (thrown: unknown) => thrown,
    );
    const frame = document.querySelector<HTMLIFrameElement>('iframe[data-velmora-print]')!;
    expect(frame.getAttribute('sandbox')).toBe(printSandbox);
    Object.defineProperty(frame.contentWindow!, 'print', { value: print, configurable: true });
    Object.defineProperty(frame.contentWindow!, 'focus', { value: () => {}, configurable: true });
    await vi.advanceTimersByTimeAsync(printLoadWaitMs);
    return { started, frame };
  }

  it('removes the frame one second after printing started', async () => {
    const print = vi.fn();
    const { started, frame } = await printWith(print);
    expect(await started).toBeNull();
    expect(print).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(printFrameLingerMs - 1);
    expect(frame.isConnected).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(frame.isConnected).toBe(false);
  });

  it('passes a failure on and still removes the frame', async () => {
    const { started, frame } = await printWith(() => {
      throw new Error('打印机不在');
    });
    expect(await started).toEqual(new Error('打印机不在'));
    await vi.advanceTimersByTimeAsync(printFrameLingerMs);
    expect(frame.isConnected).toBe(false);
  });
});
