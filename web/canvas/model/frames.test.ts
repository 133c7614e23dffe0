import { describe, expect, it } from 'vitest';
import {
  createFrame,
  frameAtPoint,
  frameBox,
  framesBounds,
  modulesHiddenByCollapse,
  modulesInFrame,
  moveFrame,
  reassignModuleFrame,
  removeFrame,
  renameFrame,
  resizeFrame,
  setModuleFrame,
  toggleFrameCollapsed,
} from './frames';
import { normalizeLayout } from './reader';
import type { CanvasFrame, CanvasModule } from './records';

function frame(id: string, fields: Partial<CanvasFrame> = {}): CanvasFrame {
  return { id, title: id, x: 0, y: 0, w: 415, h: 737, collapsed: false, ...fields };
}
function mod(id: string, fields: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind: 'image', title: id, x: 0, y: 0, w: 240, h: 120, z: 1, ...fields };
}

describe('createFrame', () => {
  it('numbers on from the largest frame id, colours by that number and centres on the point', () => {
    expect(createFrame([frame('frame-1'), frame('frame-4')], { x: 0, y: 0 })).toEqual({
      id: 'frame-5',
      title: '画框 5',
      x: -207,
      y: -368,
      w: 415,
      h: 737,
      color: '#ec4899',
      collapsed: false,
    });
  });

  it.each([
    [[], '#3b82f6'],
    [[frame('frame-5')], '#3b82f6'],
    [[frame('frame-first')], '#3b82f6'],
    [[frame('frame-2')], '#a855f7'],
  ])('colour of the next frame after %j', (frames, color) => {
    expect(createFrame(frames, { x: 0, y: 0 }).color).toBe(color);
  });

  it('takes a trimmed title and a size of at least 280 × 160, and bounds the position', () => {
    const made = createFrame([], { x: 5000, y: 0 }, { title: '  封面 ', w: 100.5, h: 200.5 });
    expect(made).toMatchObject({ title: '封面', w: 280, h: 201, x: 1600 });
    expect(createFrame([], { x: 0, y: 0 }, { title: '   ' }).title).toBe('画框 1');
  });
});

describe('hit-testing and membership', () => {
  const frames = [frame('low', { x: 0, y: 0, w: 400, h: 400 }), frame('high', { x: 400, y: 0, w: 400, h: 400 })];

  it.each([
    ['on the shared edge: the later frame', { x: 400, y: 100 }, 'high'],
    ['inside the first only', { x: 10, y: 10 }, 'low'],
    ['on the outer corner', { x: 800, y: 400 }, 'high'],
    ['outside every frame', { x: 801, y: 0 }, undefined],
  ])('frameAtPoint %s', (_label, point, id) => {
    expect(frameAtPoint(frames, point)?.id).toBe(id);
  });

  it('hit-tests a collapsed frame by its 30 px header', () => {
    const collapsed = [frame('c', { collapsed: true, h: 400 })];
    expect(frameBox(collapsed[0]).h).toBe(30);
    expect(frameAtPoint(collapsed, { x: 5, y: 30 })?.id).toBe('c');
    expect(frameAtPoint(collapsed, { x: 5, y: 31 })).toBeUndefined();
  });

  it.each([
    ['centre leaves every frame: loses its frame', mod('m', { frameId: 'low', x: 900, y: 0 }), undefined],
    ['centre on another frame: moves to it', mod('m', { frameId: 'low', x: 500, y: 10 }), 'high'],
    ['centre on a frame from none: joins it', mod('m', { x: 10, y: 10 }), 'low'],
  ])('reassignModuleFrame: %s', (_label, module, frameId) => {
    const result = reassignModuleFrame([module, mod('other')], frames, 'm');
    expect(result[0].frameId).toBe(frameId);
    if (frameId === undefined) expect(result[0]).not.toHaveProperty('frameId');
  });

  it('drops a module onto a collapsed frame header into that frame', () => {
    const collapsed = [frame('c', { collapsed: true })];
    const [moved] = reassignModuleFrame([mod('m', { x: 0, y: -45 })], collapsed, 'm');
    expect(moved.frameId).toBe('c');
    expect(modulesHiddenByCollapse(collapsed, [moved])).toEqual(new Set(['m']));
  });

  it('setModuleFrame keeps the stored field order and treats an empty id as none', () => {
    const locked = mod('m', { locked: true });
    expect(Object.keys(setModuleFrame(locked, 'f'))).toEqual(['id', 'kind', 'title', 'x', 'y', 'w', 'h', 'z', 'frameId', 'locked']);
    expect(setModuleFrame({ ...locked, frameId: 'f' }, '')).toEqual(locked);
  });

  it('lists the modules of a frame in list order', () => {
    const list = [mod('a', { frameId: 'f' }), mod('b'), mod('c', { frameId: 'f' })];
    expect(modulesInFrame(list, 'f').map((m) => m.id)).toEqual(['a', 'c']);
  });
});

describe('moving, resizing, collapsing, renaming and removing frames', () => {
  it('carries its modules by the distance the frame actually moved at the world limit', () => {
    const frames = [frame('f', { x: 1500, y: 0 })];
    const modules = [mod('in', { frameId: 'f', x: 1520, y: 50 }), mod('out', { x: 7 })];
    const moved = moveFrame(frames, modules, 'f', 1700, 10.4);
    expect(moved.frames[0]).toMatchObject({ x: 1600, y: 10 });
    expect(moved.modules[0]).toMatchObject({ x: 1620, y: 60 });
    // Carried modules are not bounded, and the others are shared.
    expect(moved.modules[1]).toBe(modules[1]);
  });

  it('widens a frame read at 200 × 100 on its first move, even without a shift', () => {
    const stored = normalizeLayout({ frames: [{ id: 'f', x: 0, y: 0, w: 200, h: 100 }], modules: [{ id: 'm', kind: 'notes', frameId: 'f' }] });
    expect(stored.frames[0]).toMatchObject({ w: 200, h: 100 });
    const moved = moveFrame(stored.frames, stored.modules, 'f', 0, 0);
    expect(moved.frames[0]).toMatchObject({ w: 280, h: 160 });
    expect(moved.modules).toEqual(stored.modules);
    expect(moved.modules).not.toBe(stored.modules);
  });

  it('gives copies of both lists for an unknown id', () => {
    const frames = [frame('f')];
    const modules = [mod('m')];
    const moved = moveFrame(frames, modules, 'x', 5, 5);
    expect(moved).toEqual({ frames, modules });
    expect(moved.frames).not.toBe(frames);
    expect(moved.modules).not.toBe(modules);
  });

  it('resizes through the clamp without touching its modules', () => {
    expect(resizeFrame([frame('f')], 'f', { w: 100, h: 900.5 })[0]).toMatchObject({ w: 280, h: 901 });
  });

  it('toggles collapse, an absent flag reading as false, and shows the modules again', () => {
    const frames: CanvasFrame[] = [{ id: 'f', title: 't', x: 0, y: 0, w: 415, h: 737 }];
    const modules = [mod('m', { frameId: 'f' }), mod('free')];
    const collapsed = toggleFrameCollapsed(frames, 'f');
    expect(collapsed[0].collapsed).toBe(true);
    expect(modulesHiddenByCollapse(collapsed, modules)).toEqual(new Set(['m']));
    expect(modulesHiddenByCollapse(toggleFrameCollapsed(collapsed, 'f'), modules)).toEqual(new Set());
  });

  it('renames to at most 20 code units', () => {
    expect(renameFrame([frame('f')], 'f', '一二三四五六七八九十一二三四五六七八九十多')[0].title).toBe('一二三四五六七八九十一二三四五六七八九十');
  });

  it('removes a frame and keeps its modules in place without a frameId', () => {
    const modules = [mod('m', { frameId: 'f', x: 30 }), mod('n', { frameId: 'g' })];
    const removed = removeFrame([frame('f'), frame('g')], modules, 'f');
    expect(removed.frames.map((f) => f.id)).toEqual(['g']);
    expect(removed.modules[0]).toEqual(mod('m', { x: 30 }));
    expect(removed.modules[1]).toBe(modules[1]);
  });

  it('bounds all frames, a collapsed one counting 30 px high', () => {
    expect(framesBounds([])).toBeUndefined();
    expect(framesBounds([frame('a', { x: -10, y: 0, w: 300, h: 500 }), frame('b', { x: 400, y: 600, w: 300, h: 500, collapsed: true })])).toEqual({
      x: -10,
      y: 0,
      w: 710,
      h: 630,
    });
  });
});
