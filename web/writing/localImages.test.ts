import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  decodeFileUrl,
  documentFolder,
  isLocalImageAddress,
  isLocalPath,
  joinDocumentPath,
  localImagePath,
  mapImageSources,
  rewriteLocalImages,
} from './localImages';

describe('isLocalPath', () => {
  it.each([
    ['C:\\pics\\a.png', true],
    ['d:/a.png', true],
    ['FILE:///x', true],
    ['/home/u/a.png', true],
    ['/', true],
    ['//host/share/a.png', false],
    ['\\\\server\\share\\a.png', false],
    ['images/a.png', false],
    ['https://example.com/a.png', false],
    ['C:a.png', false],
  ])('%s', (text, local) => expect(isLocalPath(text)).toBe(local));
});

describe('decodeFileUrl', () => {
  it.each([
    ['file:///C:/a%20b.png', 'C:/a b.png'],
    ['file://localhost/D:/x.png', 'D:/x.png'],
    ['FILE://LOCALHOST/C:/x.png', 'C:/x.png'],
    ['file:///home/u/a%20b.png', '/home/u/a b.png'],
    ['file://localhost/home/u/a.png', '/home/u/a.png'],
    ['file://server/share/c.png', 'file://server/share/c.png'],
    ['C:%5Cpics%5Ca%20b.png', 'C:\\pics\\a b.png'],
    ['C:/a%zz.png', 'C:/a%zz.png'],
    ['file:///C:/a%zz.png', 'file:///C:/a%zz.png'],
  ])('%s', (text, path) => expect(decodeFileUrl(text)).toBe(path));
});

describe('rewriteLocalImages', () => {
  const resolve = (path: string) => `asset://localhost/${encodeURIComponent(path)}`;
  const img = (src: string) => `<p><img src="${src}" alt="a"></p>`;
  it.each([
    ['a drive path', 'C:\\pics\\a.png', resolve('C:\\pics\\a.png')],
    ['the renderer form of a drive path', 'C:%5Cpics%5Ca%20b.png', resolve('C:\\pics\\a b.png')],
    ['a file address', 'file:///D:/My%20Pics/b.png', resolve('D:/My Pics/b.png')],
    ['a file address of another host', 'file://server/share/c.png', resolve('file://server/share/c.png')],
    ['a POSIX path', '/home/u/a%20b.png', resolve('/home/u/a b.png')],
    ['a POSIX file address', 'file:///home/u/a.png', resolve('/home/u/a.png')],
    ['a malformed escape is resolved as written', 'C:/a%zz.png', resolve('C:/a%zz.png')],
    ['a relative source', 'images/a.png', 'images/a.png'],
    ['a web address', 'https://example.com/a.png', 'https://example.com/a.png'],
    ['a network path', '\\\\server\\a.png', '\\\\server\\a.png'],
    ['a protocol-relative address', '//cdn.example.com/a.png', '//cdn.example.com/a.png'],
  ])('%s', (_name, src, expected) => {
    expect(rewriteLocalImages(img(src), resolve)).toBe(img(expected));
  });

  it('reads the first src of each tag in any case, and leaves single quotes alone', () => {
    const html = `<IMG data-src="C:/d.png" SRC="C:/s.png"><img src='C:/q.png'><img alt=">" src="C:/x.png">`;
    expect(rewriteLocalImages(html, (p) => `R(${p})`)).toBe(
      `<IMG data-src="R(C:/d.png)" SRC="C:/s.png"><img src='C:/q.png'><img alt=">" src="C:/x.png">`,
    );
  });

  it('keeps the attribute closed when a decoded path holds a quote', () => {
    expect(rewriteLocalImages('<img src="/a%22b.png">', (p) => p)).toBe('<img src="/a&quot;b.png">');
  });
});

describe('localImagePath: which file an image address names', () => {
  it.each([
    ['a relative name', 'cover.png', '/home/u/文章', '/home/u/文章/cover.png'],
    ['the renderer form of a relative name', '%E5%B0%81%E9%9D%A2%201.png', '/home/u/文章', '/home/u/文章/封面 1.png'],
    ['a relative folder', 'img/./a.png', '/home/u/doc', '/home/u/doc/img/a.png'],
    ['one folder up', '../pics/a.png', '/home/u/doc', '/home/u/pics/a.png'],
    ['never above the root', '../../../a.png', '/doc', '/a.png'],
    ['beside a document in the root', 'a.png', '/', '/a.png'],
    ['a drive folder', 'img\\a.png', 'C:\\docs', 'C:\\docs\\img\\a.png'],
    ['a drive folder written with slashes', 'a.png', 'C:/docs', 'C:/docs/a.png'],
    ['an absolute path, whatever the folder', '/pics/a.png', '/home/u', '/pics/a.png'],
    ['a file address', 'file:///pics/a%20b.png', '/home/u', '/pics/a b.png'],
    ['a web address', 'https://x.test/a.png', '/home/u', null],
    ['a data address', 'data:image/png;base64,AAAA', '/home/u', null],
    ['a network address', '//cdn.test/a.png', '/home/u', null],
    ['an anchor', '#top', '/home/u', null],
    ['a drive-relative address', 'C:a.png', '/home/u', null],
    ['a relative name without a folder', 'cover.png', null, null],
    ['nothing', '', '/home/u', null],
  ])('%s', (_name, address, folder, path) => expect(localImagePath(address, folder)).toBe(path));

  it.each([
    ['/home/u/a.md', '/home/u'],
    ['/a.md', '/'],
    ['C:\\docs\\a.md', 'C:\\docs'],
    ['C:\\a.md', 'C:\\'],
    ['示例.md', null],
    [null, null],
  ])('the folder of %s is %s', (path, folder) => expect(documentFolder(path)).toBe(folder));

  it('joins with the folder\'s own separator', () => {
    expect(joinDocumentPath('/home/u', 'a/b/../c.png')).toBe('/home/u/a/c.png');
    expect(joinDocumentPath('D:\\x', 'y/z.png')).toBe('D:\\x\\y\\z.png');
  });

  it('counts what does not travel as local', () => {
    expect(['cover.png', '/a.png', 'C:\\a.png', 'file:///a.png'].map(isLocalImageAddress)).toEqual([true, true, true, true]);
    expect(['https://x/a.png', 'http://x/a.png', 'data:image/gif;base64,R0', '//cdn/a.png', ''].map(isLocalImageAddress)).toEqual([
      false, false, false, false, false,
    ]);
  });
});

describe('rewriteLocalImages with the document folder', () => {
  const resolve = (path: string) => `R(${path})`;
  it('resolves relative addresses against the folder, and reads the renderer\'s entities', () => {
    const html = '<p><img src="cover.png" alt=""><img src="R%26D.png"><img src="R&amp;D 2.png"></p>';
    expect(rewriteLocalImages(html, resolve, '/doc')).toBe('<p><img src="R(/doc/cover.png)" alt=""><img src="R(/doc/R&amp;D.png)"><img src="R(/doc/R&amp;D 2.png)"></p>');
    expect(rewriteLocalImages(html, resolve)).toBe(html);
  });
});

describe('mapImageSources finds what the pattern of the preview rule finds', () => {
  // The rule as a pattern: right, but it retries from every "<img" to the end
  // of a text without ">" or a closing quote.
  const rule = /(<img\b[^>]*?\bsrc=)"((?:\\.|[^"\\])*)"/gi;
  const byRule = (html: string) => html.replace(rule, (_m, head: string, value: string) => `${head}"[${value}]"`);
  const byScan = (html: string) => mapImageSources(html, (value) => `[${value}]`);

  it.each([
    ['unclosed tags', '<img <img src="a"'],
    ['a quote that never closes', '<img src="a <img src="b">'],
    ['an escaped quote', '<img src="a\\"b"> <img src="c">'],
    ['a source after ">"', '<img alt=">" src="x"><img src="y">'],
    ['data-src first', '<IMG data-src="d" SRC="s">'],
    ['no boundary', '<imgx src="a"><img xsrc="b" src="c">'],
    ['a value over ">"', '<img src="a>b">'],
  ])('%s', (_name, html) => expect(byScan(html)).toBe(byRule(html)));

  it('on any text made of the pieces that matter', () => {
    const piece = fc.constantFrom('<img', '<IMG', ' ', 'src=', 'SRC=', 'data-', 'x', '"', '\\', '>', "'", '<imgx', 'a');
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 24 }), (pieces) => {
        const html = pieces.join('');
        expect(byScan(html)).toBe(byRule(html));
      }),
      { numRuns: 3000 },
    );
  });

  it('gives the very text back when nothing changes', () => {
    const html = '<p><img src="https://x/a.png"></p>';
    expect(mapImageSources(html, () => null)).toBe(html);
  });
});
