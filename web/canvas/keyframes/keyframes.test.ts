import { describe, expect, it } from 'vitest';
import { createKeyframe, keyframeTitle, nextKeyframeId, readKeyframes, type CanvasKeyframe } from './index';

const kf = (id: string): CanvasKeyframe => ({ id, title: id, x: 0, y: 0, w: 10, h: 10 });

describe('keyframe ids and titles', () => {
  it.each([
    [['kf-2', 'kf-10', 'view-7'], 'kf-11'],
    [[], 'kf-1'],
    [['kf-', 'kf-1.5', 'KF-4'], 'kf-1'],
    [['kf-99999999999999999999'], 'kf-1'],
  ])('nextKeyframeId over %j is %s', (list, expected) => {
    expect(nextKeyframeId(list.map(kf))).toBe(expected);
  });

  it('numbers titles from 1', () => {
    expect([keyframeTitle(0), keyframeTitle(2)]).toEqual(['第 1 帧', '第 3 帧']);
  });

  it('makes a keyframe from a box, clamped, titled by its place when blank', () => {
    const list = [kf('kf-4'), kf('a')];
    expect(createKeyframe(list, { x: -5000, y: 10.5, w: -40000, h: 0.2 }, '  ')).toEqual({
      id: 'kf-5',
      title: '第 3 帧',
      x: -1600,
      y: 11,
      w: 3200,
      h: 1,
    });
    expect(createKeyframe([], { x: 0, y: 0, w: 10, h: 10 }, ' 一二三四五六七八九十一二三四五六七八九十一二 ').title).toBe(
      '一二三四五六七八九十一二三四五六七八九十',
    );
    expect(list).toHaveLength(2);
  });
});

describe('readKeyframes', () => {
  it('skips what is malformed and repeated', () => {
    const read = readKeyframes([
      'text',
      { id: 'a', x: 0, y: 0, w: 100, h: 50 },
      { id: 'a', x: 5, y: 5, w: 5, h: 5 },
      { id: 'b', x: 0, y: 0, w: 0, h: 50 },
    ]);
    expect(read).toEqual([{ id: 'a', title: '第 1 帧', x: 0, y: 0, w: 100, h: 50 }]);
  });

  it.each([
    ['an empty id', { id: '', x: 0, y: 0, w: 1, h: 1 }],
    ['a numeric id', { id: 1, x: 0, y: 0, w: 1, h: 1 }],
    ['numeric text for x', { id: 'c', x: '0', y: 0, w: 1, h: 1 }],
    ['an infinite y', { id: 'c', x: 0, y: Infinity, w: 1, h: 1 }],
    ['a negative height', { id: 'c', x: 0, y: 0, w: 1, h: -1 }],
    ['a missing width', { id: 'c', x: 0, y: 0, h: 1 }],
  ])('drops an entry with %s', (_, entry) => {
    expect(readKeyframes([entry])).toEqual([]);
  });

  it('takes a later entry with an id whose earlier entry was dropped', () => {
    expect(readKeyframes([{ id: 'a', x: 0 }, { id: 'a', x: 0, y: 0, w: 1, h: 1 }]).map((k) => k.id)).toEqual(['a']);
  });

  it('clamps boxes, trims and cuts titles, and numbers blank ones by place', () => {
    const read = readKeyframes([
      { id: 'x', title: '  封面  ', x: 2000.4, y: -1600.5, w: 40000, h: 0.4 },
      { id: 'y', title: '   ', x: 0, y: 0, w: 1, h: 1 },
      { id: 'z', title: 7, x: 0, y: 0, w: 1, h: 1 },
    ]);
    expect(read).toEqual([
      { id: 'x', title: '封面', x: 1600, y: -1600, w: 3200, h: 1 },
      { id: 'y', title: '第 2 帧', x: 0, y: 0, w: 1, h: 1 },
      { id: 'z', title: '第 3 帧', x: 0, y: 0, w: 1, h: 1 },
    ]);
  });

  it('keeps the first 24 valid keyframes', () => {
    const stored = Array.from({ length: 30 }, (_, i) => (i === 0 ? null : { id: `kf-${i}`, x: i, y: 0, w: 10, h: 10 }));
    const read = readKeyframes(stored);
    expect(read).toHaveLength(24);
    expect(read[23].id).toBe('kf-24');
  });

  it.each([null, {}, 'kf', 3])('gives an empty list for %j', (value) => {
    expect(readKeyframes(value)).toEqual([]);
  });
});
