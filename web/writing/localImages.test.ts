import { describe, expect, it } from 'vitest';
import { decodeFileUrl, isLocalPath, rewriteLocalImages } from './localImages';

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
