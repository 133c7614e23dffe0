// Which picture addresses go through the host's asset address and which stand.
import { describe, expect, it } from 'vitest';
import { blockPictureSrc, displayImageSrc } from './imageSource';

const resolve = (path: string) => `asset://localhost/${encodeURIComponent(path)}`;

describe('displayImageSrc', () => {
  it.each([
    ['/home/u/图 1.png', resolve('/home/u/图 1.png')],
    ['/home/u/%E5%9B%BE.png', resolve('/home/u/图.png')],
    ['<\/home/u/a b.png>', resolve('/home/u/a b.png')],
    ['file:///home/u/a%20b.png', resolve('/home/u/a b.png')],
    ['file://localhost/home/u/a.png', resolve('/home/u/a.png')],
    ['file:///C:/Users/u/a.png', resolve('C:/Users/u/a.png')],
    ['C:\\Users\\u\\a.png', resolve('C:\\Users\\u\\a.png')],
    ['/home/u/100%.png', resolve('/home/u/100%.png')],
    ['https://img.test/a.png', 'https://img.test/a.png'],
    ['http://img.test/a.png', 'http://img.test/a.png'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['//cdn.test/a.png', '//cdn.test/a.png'],
    ['images/a.png', 'images/a.png'],
  ])('%s', (src, shown) => {
    expect(displayImageSrc(src, resolve)).toBe(shown);
  });
});

// An image block's address as the document writes it, shown as the preview
// shows it: relative addresses beside the document.
describe('blockPictureSrc', () => {
  it.each([
    ['pics/a.png', '/docs', resolve('/docs/pics/a.png')],
    ['<pics/封面 1.png>', '/docs', resolve('/docs/pics/封面 1.png')],
    ['../up/a%20b.png', '/docs/sub', resolve('/docs/up/a b.png')],
    ['</home/u/a (1%29 \\<x\\>.png>', '/docs', resolve('/home/u/a (1) <x>.png')],
    ['C:\\pics\\a.png', null, resolve('C:\\pics\\a.png')],
    ['pics/a.png', null, 'pics/a.png'],
    ['https://img.test/a%20b.png', '/docs', 'https://img.test/a%20b.png'],
    ['data:image/png;base64,AAAA', '/docs', 'data:image/png;base64,AAAA'],
  ])('%s in %s', (src, folder, shown) => {
    expect(blockPictureSrc(src, folder, resolve)).toBe(shown);
  });
});
