import { afterAll, describe, expect, it } from 'vitest';
import type { CanvasModule } from '../../canvas/model';
import { clampCanvasCoordinate, enhancedCopyModule, enhancedCopyPlacement, enhancedCopyTitle } from './copyModule';
import { localStamp, normalizeFsPath, upscaleOutputPath } from './upscalePath';

// The stamp is local time: the zone is fixed for this file.
const previousZone = process.env.TZ;
process.env.TZ = 'Asia/Shanghai';
afterAll(() => {
  if (previousZone === undefined) delete process.env.TZ;
  else process.env.TZ = previousZone;
});

// 2024-03-05 09:07:02 in Shanghai (UTC+8).
const time = Date.UTC(2024, 2, 5, 1, 7, 2);

describe('normalizeFsPath', () => {
  it.each([
    ['D:\\work\\pipe\\', 'D:/work/pipe'],
    ['d:\\a\\.\\b\\..\\c', 'd:/a/c'],
    ['C:', 'C:/'],
    ['C:\\', 'C:/'],
    ['\\\\server\\share\\x', '//server/share/x'],
    ['//server//share/', '//server/share'],
    ['/home/w/pipe/', '/home/w/pipe'],
    ['/../etc', '/etc'],
    ['../../a/./b', 'a/b'],
    ['a/../..', ''],
    ['', ''],
  ])('%j → %j', (path, expected) => {
    expect(normalizeFsPath(path)).toBe(expected);
  });
});

describe('upscaleOutputPath', () => {
  it('checks the zone it runs in', () => {
    expect(localStamp(time)).toBe('20240305-090702');
  });

  it.each([
    ['D:\\pipe\\', 'C:\\pics\\我的 图  (1).png', 'D:/pipe/outputs/upscale-我的-图-(1)-20240305-090702.png'],
    ['/p', '/pics/a.tar.gz', '/p/outputs/upscale-a.tar-20240305-090702.png'],
    ['/p', '/pics/dir/', '/p/outputs/upscale-image-20240305-090702.png'],
    ['/p', '/pics/.png', '/p/outputs/upscale-image-20240305-090702.png'],
    ['/p', '/pics/end.', '/p/outputs/upscale-end.-20240305-090702.png'],
    ['/p', '/pics/-a:b?c-.jpg', '/p/outputs/upscale-a-b-c-20240305-090702.png'],
    ['C:\\', 'x.webp', 'C://outputs/upscale-x-20240305-090702.png'],
  ])('%j + %j', (root, source, expected) => {
    expect(upscaleOutputPath(root, source, time)).toBe(expected);
  });
});

const source: CanvasModule = {
  id: 'image-3',
  kind: 'image',
  title: '原图',
  x: 1500,
  y: -20.5,
  w: 360,
  h: 240.5,
  z: 7,
  src: '/a.png',
  alt: '说明',
  frameId: 'frame-1',
  locked: true,
};

describe('enhanced copy', () => {
  it.each([
    [2.5, 3],
    [-2.5, -2],
    [1600.4, 1600],
    [-5000, -1600],
    [Number.POSITIVE_INFINITY, 1600],
    [Number.NaN, 0],
  ])('clampCanvasCoordinate(%d) = %d', (value, expected) => {
    expect(clampCanvasCoordinate(value)).toBe(expected);
  });

  it('a module at x 1500, w 360 gives a copy at the bound, overlapping it; a width of 0.4 gives 1', () => {
    expect(enhancedCopyPlacement(source)).toEqual({ x: 1600, y: -20, w: 360, h: 241 });
    expect(enhancedCopyPlacement({ x: 0, y: 0, w: 0.4, h: 0 })).toEqual({ x: 24, y: 0, w: 1, h: 1 });
  });

  it.each([
    ['', '图片·清晰版'],
    ['一'.repeat(20), '一'.repeat(20) + '·清晰版'],
    ['一'.repeat(21), '一'.repeat(21) + '·清晰'],
    ['一'.repeat(24), '一'.repeat(24)],
    ['一'.repeat(23) + '😀', '一'.repeat(23)],
    ['一'.repeat(22) + '😀', '一'.repeat(22) + '😀'],
  ])('title %j → %j', (title, expected) => {
    expect(enhancedCopyTitle({ title })).toBe(expected);
  });

  it('takes a new image id, carries no frame and no lock, and keeps the caption', () => {
    const modules: CanvasModule[] = [{ ...source, id: 'image-1' }, source, { ...source, id: 'notes-9', kind: 'notes' }];
    expect(enhancedCopyModule(modules, source, '/out/b.png')).toEqual({
      id: 'image-4',
      kind: 'image',
      title: '原图·清晰版',
      x: 1600,
      y: -20,
      w: 360,
      h: 241,
      z: 1,
      src: '/out/b.png',
      alt: '说明',
    });
    const { alt: _, ...bare } = source;
    expect(enhancedCopyModule([], bare, 's').alt).toBe('');
  });
});
