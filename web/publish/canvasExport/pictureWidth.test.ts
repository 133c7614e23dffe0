import { describe, expect, it } from 'vitest';
import { headerPictureWidth } from './pictureWidth';

const bytesUrl = (type: string, bytes: number[]) => `data:${type};base64,` + btoa(String.fromCharCode(...bytes));
const be = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const png = (width: number, type = 'image/png') =>
  bytesUrl(type, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, ...be(width), ...be(9), 8, 2, 0, 0, 0, 1, 2, 3]);
const gif = (width: number) => bytesUrl('image/gif', [0x47, 0x49, 0x46, 0x38, 0x39, 0x61, width & 255, width >> 8, 1, 0, 0, 0, ...Array(16).fill(0)]);

describe('the width a picture’s header gives', () => {
  it.each([
    ['a PNG', png(577), 577],
    ['a PNG wider than 2^31', png(0x80000001), 0x80000001],
    ['a PNG served under another image type', png(640, 'image/webp'), 640],
    ['a PNG of width 0 is the engine’s to judge', png(0), null],
    ['a GIF', gif(300), 300],
    ['a file shorter than the bytes read is the engine’s to judge', 'data:image/gif;base64,R0lGODlhAQABAAAAACw=', null],
    ['a JPEG, which its metadata may turn', bytesUrl('image/jpeg', [0xff, 0xd8, 0xff, 0xe0, ...Array(28).fill(0)]), null],
    ['a header cut short', png(577).slice(0, 40), null],
    ['broken base64', 'data:image/png;base64,iVBORw0KGgo!AAANSUhEUgAAAkEAAAJBCAIAAAA=', null],
    ['a PNG signature without its header chunk', bytesUrl('image/png', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x44, 0x41, 0x54, ...be(577), ...be(9)]), null],
    ['a data URL that is not base64', 'data:image/svg+xml,%3Csvg%20width%3D%22500%22%3E', null],
    ['an address', 'https://web.test/a.png', null],
  ])('%s', (_what, url, width) => {
    expect(headerPictureWidth(url)).toBe(width);
  });
});
