import { describe, expect, it } from 'vitest';
import type { CanvasModule } from './records';
import { findSnapDeltas, moveModuleWithSnap, nearbyGuides, snapModulePosition } from './snap';

function mod(id: string, x: number, y: number, w = 240, h = 120, fields: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind: 'notes', title: id, x, y, w, h, z: 1, ...fields };
}

describe('findSnapDeltas', () => {
  it.each([
    ['left to left at 8 px snaps', [mod('o', 108, 1000)], 100, { delta: 8, at: 108 }],
    ['left to left at 9 px does not', [mod('o', 109, 1000)], 100, undefined],
    ['left at 3 px from a right edge does not (unlike edges)', [mod('o', -143, 1000)], 100, undefined],
    ['right to right', [mod('o', 0, 1000, 345)], 100, { delta: 5, at: 345 }],
    ['centre to centre', [mod('o', 0, 1000, 450)], 100, { delta: 5, at: 225 }],
    ['the nearest wins', [mod('a', 106, 1000), mod('b', 98, 1000)], 100, { delta: -2, at: 98 }],
    ['a tie goes to the earlier module', [mod('a', 104, 1000), mod('b', 96, 1000)], 100, { delta: 4, at: 104 }],
    // Same width: left, centre and right are all 4 px off, and left comes first.
    ['within one module, left before centre and right', [mod('a', 104, 1000)], 100, { delta: 4, at: 104 }],
  ])('x: %s', (_label, others, x, match) => {
    const deltas = findSnapDeltas(others, 'me', { x, y: 0, w: 240, h: 120 }, 8);
    expect(deltas.x).toEqual(match);
    expect(deltas.y).toBeUndefined();
  });

  it('takes hidden and locked modules, skips every module with the moving id', () => {
    const others = [mod('me', 101, 0), mod('l', 1000, 3, 240, 120, { locked: true, frameId: 'collapsed' })];
    expect(findSnapDeltas(others, 'me', { x: 100, y: 0, w: 240, h: 120 }, 8)).toEqual({ x: undefined, y: { delta: 3, at: 3 } });
  });
});

describe('drag steps', () => {
  const modules = [mod('me', 0, 0), mod('a', 500, 300)];

  it('snaps within 8 px and shows the snapped line', () => {
    expect(snapModulePosition(modules, 'me', { x: 495, y: 0 })).toEqual({ module: { ...modules[0], x: 500, y: 0 }, guides: { x: 500 } });
  });

  it('stops a snap at the world limit short of its guide', () => {
    const edge = [mod('me', 0, 0), mod('a', 1605, 0)];
    expect(snapModulePosition(edge, 'me', { x: 1598, y: 900 })).toEqual({ module: { ...edge[0], x: 1600, y: 900 }, guides: { x: 1605 } });
  });

  it('with snap and guides on, snaps one axis and hints the other without moving on it', () => {
    const step = moveModuleWithSnap(modules, 'me', { x: 494.6, y: 200 }, true, true);
    expect(step.module).toMatchObject({ x: 500, y: 200 });
    expect(step.guides).toEqual({ x: 500, y: 300 });
  });

  it('with snap off and guides on, follows the pointer exactly (rounded, bounded) and shows hints', () => {
    const step = moveModuleWithSnap(modules, 'me', { x: 300.5, y: 500 }, false, true);
    expect(step.module).toMatchObject({ x: 301, y: 500 });
    expect(step.guides).toEqual({ x: 500, y: 300 });
    expect(moveModuleWithSnap(modules, 'me', { x: 497, y: 2000 }, false).module).toMatchObject({ x: 497, y: 1600 });
  });

  it('shows only snap lines by default, and nothing for an unknown id', () => {
    expect(moveModuleWithSnap(modules, 'me', { x: 300, y: 200 }, true).guides).toEqual({});
    expect(moveModuleWithSnap(modules, 'zz', { x: 300, y: 200 }, true, true)).toEqual({ module: undefined, guides: {} });
    expect(moveModuleWithSnap(modules, 'zz', { x: 300, y: 200 }, false, true)).toEqual({ module: undefined, guides: {} });
    expect(nearbyGuides(modules, 'zz', { x: 0, y: 0 })).toEqual({});
  });

  it('gives hints within 240 px only', () => {
    expect(nearbyGuides(modules, 'me', { x: 260, y: 60 })).toEqual({ x: 500, y: 300 });
    expect(nearbyGuides(modules, 'me', { x: 259, y: 60 })).toEqual({ y: 300 });
    expect(nearbyGuides(modules, 'me', { x: 259, y: 60 }, 10)).toEqual({});
  });
});
