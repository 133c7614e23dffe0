import { describe, expect, it } from 'vitest';
import {
  alignModules,
  arrangeInGrid,
  arrowNudge,
  distributeModules,
  gridCells,
  nudgeSelection,
  type NudgeDelta,
  type NudgeLists,
  type NudgeSelection,
} from './arrange';
import { frameSlotArea, frameSlotSizeLabel, isFramedContent, moduleKindStyles, moduleRole } from './kinds';
import { moduleKinds, type CanvasFrame, type CanvasModule } from './records';

function mod(id: string, x: number, y: number, w = 240, h = 120, fields: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind: 'image', title: id, x, y, w, h, z: 1, ...fields };
}
const frame = (id: string, fields: Partial<CanvasFrame> = {}): CanvasFrame => ({ id, title: id, x: 0, y: 0, w: 415, h: 737, collapsed: false, ...fields });
const xs = (list: CanvasModule[]) => list.map((m) => m.x);

describe('the input list back when there is nothing to arrange', () => {
  const list = [mod('a', 0, 0), mod('b', 100, 100)];
  const aligned = [mod('a', 0, 0), mod('c', 0, 300)];
  const even = [mod('a', 0, 0), mod('b', 300, 0), mod('c', 600, 0)];
  it.each<[string, CanvasModule[], (input: CanvasModule[]) => CanvasModule[]]>([
    ['align with one selected module', list, (input) => alignModules(input, ['a'], 'left')],
    ['align with only one id naming a module', list, (input) => alignModules(input, ['a', 'ghost', 'a'], 'left')],
    ['align of modules already aligned', aligned, (input) => alignModules(input, ['a', 'c'], 'left')],
    ['distribute with two', list, (input) => distributeModules(input, ['a', 'b'], 'x')],
    ['distribute of evenly spaced modules', even, (input) => distributeModules(input, ['c', 'b', 'a'], 'x')],
    ['grid with none', list, (input) => arrangeInGrid(input, ['ghost'], { x: 0, y: 0, w: 800, h: 800 })],
  ])('%s', (_label, input, call) => {
    expect(call(input)).toBe(input);
  });
});

describe('align', () => {
  it.each([
    ['hcenter over a box at 0, 501 wide, rounds 130.5 up', [mod('a', 0, 0, 501), mod('b', 100, 200)], 'hcenter', [0, 131]],
    ['hcenter over a box at −101, 1 px wider than the module, gives −100', [mod('a', -101, 0, 241), mod('b', -100, 200)], 'hcenter', [-101, -100]],
    ['right edges meet', [mod('a', 0, 0, 300), mod('b', 500, 200)], 'right', [440, 500]],
  ])('%s', (_label, list, mode, expected) => {
    expect(xs(alignModules(list, ['a', 'b'], mode as 'left'))).toEqual(expected);
  });

  it('moves locked modules, clamps nothing and leaves others as the same records', () => {
    const list = [mod('a', 1590, 0, 800, 200, { locked: true }), mod('b', 0, 0), mod('c', 5, 5)];
    const aligned = alignModules(list, ['c', 'a'], 'bottom');
    expect(aligned[0].y).toBe(0);
    expect(aligned[2].y).toBe(80);
    expect(aligned[1]).toBe(list[1]);
    expect(alignModules(list, ['a', 'c'], 'right')[2].x).toBe(2150);
  });

  it('vcenter and top', () => {
    const list = [mod('a', 0, 0, 240, 200), mod('b', 0, 400, 240, 120)];
    expect(alignModules(list, ['a', 'b'], 'vcenter').map((m) => m.y)).toEqual([160, 200]);
    expect(alignModules(list, ['a', 'b'], 'top').map((m) => m.y)).toEqual([0, 0]);
  });
});

describe('distribute', () => {
  it('spaces evenly, rounding each position from the exact cursor', () => {
    const list = [mod('a', 0, 0, 100), mod('b', 10, 0, 100), mod('c', 20, 0, 100), mod('d', 1000, 0, 100)];
    // gap = (1100 − 400) / 3 = 233.33…: positions 0, 333.33, 666.67, 1000.
    expect(xs(distributeModules(list, ['a', 'b', 'c', 'd'], 'x'))).toEqual([0, 333, 667, 1000]);
  });

  it('overlaps evenly with a negative gap, first and last staying', () => {
    const list = [mod('a', 0, 0, 300), mod('b', 50, 0, 300), mod('c', 100, 0, 300)];
    expect(xs(distributeModules(list, ['a', 'b', 'c'], 'x'))).toEqual([0, 50, 100]);
    const moved = [mod('a', 0, 0, 300), mod('b', 90, 0, 300), mod('c', 100, 0, 300)];
    expect(xs(distributeModules(moved, ['a', 'b', 'c'], 'x'))).toEqual([0, 50, 100]);
  });

  it('puts the smaller of two at the least position first', () => {
    const list = [mod('big', 0, 0, 400), mod('small', 0, 0, 100), mod('end', 1000, 0, 100)];
    // gap = (1100 − 600) / 2 = 250: small stays at 0, big follows at 350, end stays.
    expect(xs(distributeModules(list, ['big', 'small', 'end'], 'x'))).toEqual([350, 0, 1000]);
  });

  it('changes only the axis coordinate, also of locked modules', () => {
    const list = [mod('a', 7, 0, 240, 100), mod('b', 9, 500, 240, 100, { locked: true }), mod('c', 11, 1000, 240, 100)];
    expect(distributeModules(list, ['a', 'b', 'c'], 'y').map((m) => [m.x, m.y])).toEqual([
      [7, 0],
      [9, 500],
      [11, 1000],
    ]);
    const uneven = [mod('a', 0, 0, 240, 100), mod('b', 0, 100, 240, 100, { locked: true }), mod('c', 0, 1000, 240, 100)];
    expect(distributeModules(uneven, ['a', 'b', 'c'], 'y')[1].y).toBe(500);
  });
});

describe('gridCells', () => {
  const area = { x: 10, y: 20, w: 800, h: 10 };
  it('5 cells in 800 px: 2 columns of 375 × 281, 391 across and 297 down', () => {
    expect(gridCells(5, area)).toEqual([
      { x: 10, y: 20, w: 375, h: 281 },
      { x: 401, y: 20, w: 375, h: 281 },
      { x: 10, y: 317, w: 375, h: 281 },
      { x: 401, y: 317, w: 375, h: 281 },
      { x: 10, y: 614, w: 375, h: 281 },
    ]);
  });

  it.each([
    ['count 0', 0, {}, 0, 0],
    ['a negative count', -3, {}, 0, 0],
    ['a fraction below 1', 0.9, {}, 0, 0],
    ['a fraction rounds down', 2.7, {}, 2, 2],
    ['cols above the count use the count', 2, { cols: 5 }, 2, 2],
    ['cols 0 is one column', 3, { cols: 0 }, 3, 1],
    ['an area narrower than a cell is one column', 3, { cellW: 900 }, 3, 1],
  ])('%s', (_label, count, options, length, columns) => {
    const cells = gridCells(count, area, options);
    expect(cells).toHaveLength(length);
    expect(new Set(cells.map((c) => c.x)).size).toBe(columns);
  });

  it('touches with gap 0, floors sizes at 1 and derives the height from the width', () => {
    const cells = gridCells(2, { x: 0, y: 0, w: 1000, h: 0 }, { gap: 0, cellW: 100.5 });
    expect(cells).toEqual([
      { x: 0, y: 0, w: 101, h: 76 },
      { x: 101, y: 0, w: 101, h: 76 },
    ]);
    expect(gridCells(1, area, { cellW: 0, cellH: -5 })[0]).toMatchObject({ w: 1, h: 1 });
  });
});

describe('arrangeInGrid', () => {
  it('orders top to bottom then left to right, keeps sizes, clamps, and moves locked modules', () => {
    const list = [mod('c', 0, 500), mod('b', 300, 0, 300, 200, { locked: true }), mod('a', 0, 0), mod('free', 9, 9)];
    const arranged = arrangeInGrid(list, ['a', 'b', 'c'], { x: 1500, y: 0, w: 700, h: 0 });
    // Cells 300 × 200 (the largest), two columns in 700 px: a, b on the first row, c below.
    expect(arranged.map((m) => [m.id, m.x, m.y, m.w])).toEqual([
      ['c', 1500, 216, 240],
      ['b', 1600, 0, 300],
      ['a', 1500, 0, 240],
      ['free', 9, 9, 240],
    ]);
    expect(arranged[3]).toBe(list[3]);
  });

  it('moves one module to the area corner, clamped, and raises a picture-sized height', () => {
    const [only] = arrangeInGrid([mod('a', 0, 0, 300, 50)], ['a'], { x: -2000, y: 40.4, w: 10, h: 10 });
    expect(only).toMatchObject({ x: -1600, y: 40, h: 120 });
  });
});

describe('nudge', () => {
  it.each([
    ['ArrowLeft', false, { dx: -1, dy: 0 }],
    ['ArrowRight', true, { dx: 10, dy: 0 }],
    ['ArrowUp', true, { dx: 0, dy: -10 }],
    ['ArrowDown', false, { dx: 0, dy: 1 }],
    ['a', false, undefined],
    ['Left', true, undefined],
  ])('arrowNudge(%s, shift %s)', (key, shift, delta) => {
    expect(arrowNudge(key, shift)).toEqual(delta);
  });

  const lists: NudgeLists = {
    frames: [frame('f', { x: 0, y: 0 }), frame('edge', { x: 1600, y: 0 })],
    modules: [mod('in', 20, 50, 240, 120, { frameId: 'f', locked: true }), mod('locked', 900, 0, 240, 120, { locked: true }), mod('m', 0, 900)],
  };

  it.each<[string, NudgeSelection, NudgeDelta]>([
    ['a zero delta', { moduleId: 'm' }, { dx: 0, dy: 0 }],
    ['a locked module alone', { moduleId: 'locked' }, { dx: 1, dy: 0 }],
    ['a frame at x 1600 moved right, even with a module selected', { frameId: 'edge', moduleId: 'm' }, { dx: 10, dy: 0 }],
    ['a module at the limit', { moduleId: 'far' }, { dx: 1, dy: 0 }],
    ['nothing selected', {}, { dx: 1, dy: 0 }],
    ['ids naming nothing', { frameId: 'ghost', moduleId: 'ghost' }, { dx: 1, dy: 0 }],
  ])('the given lists back: %s', (_label, selection, delta) => {
    const withFar = { ...lists, modules: [...lists.modules, mod('far', 1600, 0)] };
    const input = selection.moduleId === 'far' ? withFar : lists;
    const result = nudgeSelection(input, selection, delta);
    expect(result.modules).toBe(input.modules);
    expect(result.frames).toBe(input.frames);
  });

  it('moves a selected frame with its locked modules', () => {
    const result = nudgeSelection(lists, { frameId: 'f', moduleId: 'm' }, { dx: 10, dy: -1 });
    expect(result.frames[0]).toMatchObject({ x: 10, y: -1 });
    expect(result.modules[0]).toMatchObject({ x: 30, y: 49 });
    expect(result.modules[2]).toBe(lists.modules[2]);
  });

  it('moves a selected module and keeps the frame list', () => {
    const result = nudgeSelection(lists, { moduleId: 'm' }, { dx: -1, dy: 0 });
    expect(result.modules[2].x).toBe(-1);
    expect(result.frames).toBe(lists.frames);
  });
});

describe('kind facts', () => {
  it('gives content roles to image and notes only, and a style for every kind', () => {
    expect(moduleKinds.map(moduleRole)).toEqual(['tool', 'tool', 'tool', 'content', 'content']);
    expect(moduleKinds.every((kind) => /^#[0-9a-f]{6}$/.test(moduleKindStyles[kind].dot))).toBe(true);
  });

  it.each([
    [{ w: 415, h: 737 }, { left: 20, top: 50, w: 375, h: 667 }, '375×667'],
    [{ w: 280, h: 60 }, { left: 20, top: 50, w: 240, h: 0 }, '240×0'],
    [{ w: 30, h: 20 }, { left: 20, top: 50, w: 0, h: 0 }, '0×0'],
  ])('slot area of %j', (size, area, label) => {
    expect(frameSlotArea(size)).toEqual(area);
    expect(frameSlotSizeLabel(size)).toBe(label);
  });

  const frames = [frame('open'), frame('shut', { collapsed: true })];
  it.each([
    ['an image in an open frame', mod('i', 0, 0, 240, 120, { frameId: 'open' }), true],
    ['an image in a collapsed frame', mod('i', 0, 0, 240, 120, { frameId: 'shut' }), false],
    ['an image whose frame id names no frame', mod('i', 0, 0, 240, 120, { frameId: 'gone' }), false],
    ['an image in no frame', mod('i', 0, 0), false],
    ['an editor in an open frame', mod('e', 0, 0, 240, 120, { kind: 'editor', frameId: 'open' }), false],
    ['notes in an open frame', mod('n', 0, 0, 240, 120, { kind: 'notes', frameId: 'open' }), true],
  ])('isFramedContent: %s', (_label, module, framed) => {
    expect(isFramedContent(module, frames)).toBe(framed);
  });
});
