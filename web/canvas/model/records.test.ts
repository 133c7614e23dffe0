import { describe, expect, it } from 'vitest';
import {
  clampCamera,
  clampFrame,
  clampModule,
  clampScale,
  defaultWorkspace,
  firstRunWorkspace,
  isFirstRunWorkspace,
  roundHalfUp,
  type CanvasModule,
} from './records';

describe('rounding and clamps', () => {
  it.each([
    [2.5, 3],
    [-2.5, -2],
    [-0.5, 0],
    [0.49999999999999994, 0],
    [-3.5, -3],
  ])('roundHalfUp(%s) = %s', (value, rounded) => {
    expect(Object.is(roundHalfUp(value), rounded)).toBe(true);
  });

  it('clamps a module: rounds, then bounds the position and raises the size; z untouched', () => {
    const module: CanvasModule = { id: 'a', kind: 'notes', title: 't', x: 1600.5, y: -1600.5, w: 239.5, h: 100, z: 2.5 };
    expect(clampModule(module)).toEqual({ ...module, x: 1600, y: -1600, w: 240, h: 120 });
    expect(module.x).toBe(1600.5);
  });

  it('clamps a frame to the edit minimum', () => {
    expect(clampFrame({ id: 'f', title: 't', x: -2.5, y: 0, w: 200, h: 100 })).toEqual({ id: 'f', title: 't', x: -2, y: 0, w: 280, h: 160 });
  });

  it.each([
    [0, 0.25],
    [5, 2],
    [1.3, 1.3],
    [Number.NaN, 1],
    [Infinity, 1],
  ])('clampScale(%s) = %s', (scale, clamped) => {
    expect(clampScale(scale)).toBe(clamped);
    expect(clampCamera({ x: 3, y: 4, scale })).toEqual({ x: 3, y: 4, scale: clamped });
  });
});

describe('built-in layouts', () => {
  it('the first-run editor fills the frame screen exactly', () => {
    const { modules, frames } = firstRunWorkspace();
    expect(modules[0]).toMatchObject({ x: frames[0].x + 20, y: frames[0].y + 50, w: frames[0].w - 40, h: frames[0].h - 70 });
  });

  it.each([
    ['the untouched first run', (w: ReturnType<typeof firstRunWorkspace>) => w, true],
    ['moved, resized and renamed', (w: ReturnType<typeof firstRunWorkspace>) => ({
      ...w,
      modules: [{ ...w.modules[0], x: 300, w: 900, title: '改' }],
      frames: [{ ...w.frames[0], y: -40, collapsed: true }],
      view: { x: 0, y: 0, scale: 2 },
      notes: '记',
    }), true],
    ['a second module placed', (w: ReturnType<typeof firstRunWorkspace>) => ({ ...w, modules: [...w.modules, defaultWorkspace().modules[0]] }), false],
    ['an edge added', (w: ReturnType<typeof firstRunWorkspace>) => ({ ...w, edges: [{ from: 'm-first', to: 'm-first' }] }), false],
    ['the module taken out of its frame', (w: ReturnType<typeof firstRunWorkspace>) => ({ ...w, modules: [{ ...w.modules[0], frameId: undefined }] }), false],
    ['the default workbench', () => defaultWorkspace(), false],
  ])('isFirstRunWorkspace: %s', (_label, change, expected) => {
    expect(isFirstRunWorkspace(change(firstRunWorkspace()))).toBe(expected);
  });
});
