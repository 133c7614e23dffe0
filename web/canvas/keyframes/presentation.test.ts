import { describe, expect, it } from 'vitest';
import { cameraForBox, type CanvasFrame } from '../model/index';
import { keyframesFromFrames, presentationAt, presentationStep, presentationTick, presentationTogglePlay, readKeyframes } from './index';

const frame = (id: string, x: number, extra: Partial<CanvasFrame> = {}): CanvasFrame => ({ id, title: id, x, y: 0, w: 415, h: 737, ...extra });

describe('keyframe cameras', () => {
  const viewport = { w: 1200, h: 800 };
  it.each([
    ['a phone screen', { x: 0, y: 0, w: 415, h: 737 }, (800 - 96) / 737],
    ['a tiny box is held at 2', { x: 0, y: 0, w: 10, h: 10 }, 2],
    ['a stored 40000 px box, read as 3200 wide', readKeyframes([{ id: 'k', x: 0, y: 0, w: 40000, h: 100 }])[0], (1200 - 96) / 3200],
  ])('%s', (_name, box, scale) => {
    const camera = cameraForBox(box, viewport);
    expect(camera.scale).toBeCloseTo(scale, 6);
    // Centred: the box's middle lands on the viewport's middle.
    expect(camera.x + (box.x + box.w / 2) * camera.scale).toBeCloseTo(600, 6);
    expect(camera.y + (box.y + box.h / 2) * camera.scale).toBeCloseTo(400, 6);
  });

  it('gives the figures the slide show is known by', () => {
    expect(cameraForBox({ x: 0, y: 0, w: 415, h: 737 }, viewport).scale).toBeCloseTo(0.955, 3);
    expect(cameraForBox(readKeyframes([{ id: 'k', x: 0, y: 0, w: 40000, h: 100 }])[0], viewport).scale).toBeCloseTo(0.345, 3);
  });

  it.each([
    ['zero', 0],
    ['negative zero', -0],
    ['not a number', Number.NaN],
  ])('a %s width puts the corner at the centre at scale 1', (_name, w) => {
    expect(cameraForBox({ x: 30, y: -20, w, h: 50 }, viewport)).toEqual({ x: 570, y: 420, scale: 1 });
  });
});

describe('keyframes from frames', () => {
  it('skips collapsed frames, merges boxes within 2 px, keeps frame order and titles', () => {
    const list = keyframesFromFrames([], [
      frame('a', 0, { title: '一二三四五六七八九十一二三四五六七八九十一二' }),
      frame('b', 500, { collapsed: true }),
      frame('c', 1000, { title: '  ' }),
      frame('d', 1002, { y: -2, w: 417, h: 735 }),
      frame('e', 1004),
    ]);
    expect(list.map((k) => [k.x, k.title])).toEqual([
      [0, '一二三四五六七八九十一二三四五六七八九十'],
      [1000, '第 2 帧'],
      [1004, 'e'],
    ]);
    expect(list.map((k) => k.id)).toEqual(['kf-1', 'kf-2', 'kf-3']);
  });

  it('stops at 24', () => {
    const frames = Array.from({ length: 30 }, (_, i) => frame(`f${i}`, i * 500 - 1600));
    const list = keyframesFromFrames([], frames);
    expect(list).toHaveLength(24);
    expect(list.at(-1)!.title).toBe('f23');
  });
});

describe('presentation steps', () => {
  it('starts paused at the asked keyframe, clamped; nothing to present gives null', () => {
    expect(presentationAt(0, 3)).toEqual({ index: 0, playing: false });
    expect(presentationAt(9, 3)).toEqual({ index: 2, playing: false });
    expect(presentationAt(0, 0)).toBeNull();
  });

  it.each([
    ['forward stops autoplay', { index: 0, playing: true }, 1, { index: 1, playing: false }],
    ['past the end while paused keeps the very state', { index: 2, playing: false }, 1, 'same'],
    ['past the end while playing only stops', { index: 2, playing: true }, 1, { index: 2, playing: false }],
    ['before the start while paused keeps the state', { index: 0, playing: false }, -1, 'same'],
  ] as const)('%s', (_name, state, direction, expected) => {
    const next = presentationStep(state, 3, direction);
    if (expected === 'same') expect(next).toBe(state);
    else expect(next).toEqual(expected);
  });

  it('autoplay walks to the last keyframe and stops as it arrives; played at the last it only stops', () => {
    let state = presentationTogglePlay({ index: 0, playing: false });
    state = presentationTick(state, 3);
    expect(state).toEqual({ index: 1, playing: true });
    state = presentationTick(state, 3);
    expect(state).toEqual({ index: 2, playing: false });
    state = presentationTick(presentationTogglePlay(state), 3);
    expect(state).toEqual({ index: 2, playing: false });
  });
});
