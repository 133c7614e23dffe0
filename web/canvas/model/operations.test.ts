import { describe, expect, it } from 'vitest';
import { addEdge, edgePath, removeEdgeAt } from './edges';
import { reassignModuleFrame, renameFrame, setModuleFrame } from './frames';
import {
  bringToFront,
  fitImageSize,
  moveModule,
  placeImageModule,
  removeModule,
  renameModule,
  resizeModule,
  setModuleLocked,
  toggleModuleLock,
} from './modules';
import { defaultWorkspace, type CanvasEdge, type CanvasFrame, type CanvasModule } from './records';

function mod(id: string, fields: Partial<CanvasModule> = {}): CanvasModule {
  return { id, kind: 'notes', title: id, x: 0, y: 0, w: 300, h: 200, z: 1, ...fields };
}

const modules = [mod('a', { title: '甲' }), mod('locked', { locked: true, x: 500 }), mod('b', { x: 1000, z: 3 })];
const edges: CanvasEdge[] = [{ from: 'a', to: 'b' }];
const frames: CanvasFrame[] = [{ id: 'f', title: '画', x: -100, y: -100, w: 800, h: 800, collapsed: false }];

describe('refused and empty changes return the very same list', () => {
  it.each<[string, () => unknown, unknown]>([
    ['moveModule of an unknown id', () => moveModule(modules, 'nope', 5, 5), modules],
    ['moveModule of a locked module', () => moveModule(modules, 'locked', 5, 5), modules],
    ['resizeModule of an unknown id', () => resizeModule(modules, 'nope', { w: 500, h: 500 }), modules],
    ['resizeModule of a locked module', () => resizeModule(modules, 'locked', { w: 500, h: 500 }), modules],
    ['setModuleLocked to its state (locked)', () => setModuleLocked(modules, 'locked', true), modules],
    ['setModuleLocked to its state (unlocked, field absent)', () => setModuleLocked(modules, 'a', false), modules],
    ['setModuleLocked of an unknown id', () => setModuleLocked(modules, 'nope', true), modules],
    ['toggleModuleLock of an unknown id', () => toggleModuleLock(modules, 'nope'), modules],
    ['renameModule to spaces only', () => renameModule(modules, 'a', '   '), modules],
    ['renameModule of an unknown id', () => renameModule(modules, 'nope', '新'), modules],
    ['renameModule to the same title after trimming', () => renameModule(modules, 'a', ' 甲 '), modules],
    ['addEdge from A to A', () => addEdge(edges, { from: 'a', to: 'a' }), edges],
    ['addEdge A to B again', () => addEdge(edges, { from: 'a', to: 'b', label: 'x' }), edges],
    ['addEdge B to A while A to B exists', () => addEdge(edges, { from: 'b', to: 'a' }), edges],
    ['renameFrame to blank', () => renameFrame(frames, 'f', '\t'), frames],
    ['renameFrame of an unknown id', () => renameFrame(frames, 'g', '新'), frames],
    ['renameFrame to the same title', () => renameFrame(frames, 'f', '画'), frames],
    ['reassignModuleFrame of an unknown id', () => reassignModuleFrame(modules, frames, 'nope'), modules],
    ['reassignModuleFrame: no frame before, none after', () => reassignModuleFrame(modules, frames, 'b'), modules],
    ['setModuleFrame to the frame it has', () => setModuleFrame(modules[0], undefined), modules[0]],
  ])('%s', (_label, call, input) => {
    expect(call()).toBe(input);
  });

  it('reassignModuleFrame with the frame it already has', () => {
    const inside = [mod('a', { frameId: 'f' })];
    expect(reassignModuleFrame(inside, frames, 'a')).toBe(inside);
  });
});

describe('module operations', () => {
  it('moves and resizes through the clamp, also to the same place, and leaves the input alone', () => {
    const moved = moveModule(modules, 'a', 1700.4, -2.5);
    expect(moved).not.toBe(modules);
    expect(moved[0]).toMatchObject({ x: 1600, y: -2 });
    expect(modules[0].x).toBe(0);
    expect(moved[1]).toBe(modules[1]);
    expect(moveModule(modules, 'a', 0, 0)).not.toBe(modules);
    expect(resizeModule(modules, 'a', { w: 10, h: 500.5 })[0]).toMatchObject({ w: 240, h: 501 });
  });

  it('changes every module that shares the id, refusing when the first is locked', () => {
    const twins = [mod('t'), mod('t', { x: 50 })];
    expect(moveModule(twins, 't', 9, 9).map((m) => m.x)).toEqual([9, 9]);
    const firstLocked = [mod('t', { locked: true }), mod('t')];
    expect(moveModule(firstLocked, 't', 9, 9)).toBe(firstLocked);
  });

  it('writes an unlock as false and toggles from the first module', () => {
    expect(setModuleLocked(modules, 'locked', false)[1].locked).toBe(false);
    expect(toggleModuleLock(modules, 'a')[0].locked).toBe(true);
    expect(toggleModuleLock(modules, 'locked')[1].locked).toBe(false);
  });

  it.each([
    ['z 1, 2, 3: the highest goes higher', [1, 2, 3], 2, 4],
    ['all negative: the front is 1', [-5, -2], 0, 1],
    ['fractional z', [1.5, 0.5], 1, 2.5],
  ])('bringToFront: %s', (_label, zs, index, z) => {
    const list = zs.map((value, i) => mod(`m${i}`, { z: value }));
    const fronted = bringToFront(list, `m${index}`);
    expect(fronted).not.toBe(list);
    expect(fronted[index].z).toBe(z);
  });

  it.each([
    ['30 characters keep their first 24', 'abcdefghijklmnopqrstuvwxyz1234', 'abcdefghijklmnopqrstuvwx'],
    ['surrounding white space goes', '  新标题  ', '新标题'],
    ['the cut does not split a surrogate pair', `${'a'.repeat(23)}😀`, 'a'.repeat(23)],
    ['white space the cut leaves at the end goes', `${'a'.repeat(23)} b`, 'a'.repeat(23)],
  ])('renameModule: %s', (_label, text, title) => {
    expect(renameModule(modules, 'a', text)[0].title).toBe(title);
  });

  it('removes a module with both of its edges and leaves its frame', () => {
    const list = [mod('a', { frameId: 'f' }), mod('b'), mod('c')];
    const links: CanvasEdge[] = [{ from: 'a', to: 'b' }, { from: 'c', to: 'a' }, { from: 'b', to: 'c' }];
    expect(removeModule(list, links, 'a')).toEqual({ modules: [list[1], list[2]], edges: [links[2]] });
  });
});

describe('image placement', () => {
  it('steps four images placed at the origin down below each other, past the world limit', () => {
    const placed: CanvasModule[] = [];
    for (let i = 0; i < 4; i++) placed.push(placeImageModule(placed, `/p/${i}.png`, { x: 0, y: 0 }));
    expect(placed.map((m) => [m.id, m.x, m.y])).toEqual([
      ['image-1', -187, -333],
      ['image-2', -187, 358],
      ['image-3', -187, 1049],
      ['image-4', -187, 1740],
    ]);
    expect(placed[0]).toEqual({ id: 'image-1', kind: 'image', title: '图片', x: -187, y: -333, w: 375, h: 667, z: 1, src: '/p/0.png', alt: '' });
  });

  it.each([
    ['more than 60 % covered: moved below it, centred', mod('i', { kind: 'image', x: 0, y: 0, w: 400, h: 400 }), { x: 220, y: 200 }, { natural: { w: 400, h: 400 } }, [13, 424]],
    ['exactly 60 % covered: stays', mod('i', { kind: 'image', x: 0, y: 0, w: 375, h: 100 }), { x: 337.5, y: 50 }, { natural: { w: 375, h: 100 } }, [150, 0]],
    ['just over 60 % covered: moves', mod('i', { kind: 'image', x: 0, y: 0, w: 375, h: 100 }), { x: 337, y: 50 }, { natural: { w: 375, h: 100 } }, [0, 124]],
    ['only touching: stays', mod('i', { kind: 'image', x: 0, y: 0, w: 375, h: 667 }), { x: 375 + 187.5, y: 333.5 }, {}, [375, 0]],
    ['other kinds are never avoided', mod('n', { kind: 'notes', x: -187, y: -333, w: 375, h: 667 }), { x: 0, y: 0 }, {}, [-187, -333]],
  ])('%s', (_label, existing, centre, options, [x, y]) => {
    const placed = placeImageModule([existing], 's', centre, options);
    expect([placed.x, placed.y]).toEqual([x, y]);
  });

  it('moves at most twelve times and takes the last candidate unchecked', () => {
    // A tall column of images straight below the point: every step lands on the next one.
    const column = Array.from({ length: 20 }, (_, i) => mod(`image-${i + 1}`, { kind: 'image', x: 0, y: i * 691, w: 375, h: 667 }));
    const placed = placeImageModule(column, 's', { x: 187.5, y: 333.5 });
    expect(placed.y).toBe(12 * 691);
    expect(placed.id).toBe('image-21');
  });

  it('takes the options: trimmed title, alt, non-empty frame id', () => {
    const placed = placeImageModule([], 's', { x: 0, y: 0 }, { title: '  海报 ', alt: '说明', frameId: 'f' });
    expect(placed).toMatchObject({ title: '海报', alt: '说明', frameId: 'f' });
    expect(placeImageModule([], 's', { x: 0, y: 0 }, { title: ' ', frameId: '' })).not.toHaveProperty('frameId');
  });

  it.each([
    [800, 600, { w: 375, h: 281 }],
    [200.4, 100, { w: 200, h: 100 }],
    [375, 0.1, { w: 375, h: 1 }],
    [0, 100, { w: 375, h: 667 }],
    [Number.NaN, 100, { w: 375, h: 667 }],
    [100, Infinity, { w: 375, h: 667 }],
  ])('fitImageSize(%s, %s)', (w, h, size) => {
    expect(fitImageSize(w, h)).toEqual(size);
  });
});

describe('edges', () => {
  it('appends a new edge and removes by position', () => {
    expect(addEdge(edges, { from: 'b', to: 'c' })).toEqual([...edges, { from: 'b', to: 'c' }]);
    const list: CanvasEdge[] = [{ from: 'a', to: 'b' }, { from: 'b', to: 'c' }];
    expect(removeEdgeAt(list, 0)).toEqual([list[1]]);
    const outside = removeEdgeAt(list, 5);
    expect(outside).toEqual(list);
    expect(outside).not.toBe(list);
  });

  it.each([
    ['m-editor to m-ai in the workbench', { from: 'm-editor', to: 'm-ai' }, { d: 'M 760 310 C 780 310, 780 475, 800 475', midX: 780, midY: 392.5 }],
    ['m-assets to m-editor runs leftward', { from: 'm-assets', to: 'm-editor' }, { d: 'M 800 150 C 780 150, 780 310, 760 310', midX: 780, midY: 230 }],
    ['a self-edge is a straight line right side to left side', { from: 'm-ai', to: 'm-ai' }, { d: 'M 1160 475 C 980 475, 980 475, 800 475', midX: 980, midY: 475 }],
    ['a target exactly above runs rightward', { from: 'm-notes', to: 'm-editor' }, { d: 'M 760 750 C 380 750, 380 310, 0 310', midX: 380, midY: 530 }],
  ])('edgePath: %s', (_label, edge, path) => {
    expect(edgePath(defaultWorkspace().modules, edge)).toEqual(path);
  });

  it('edgePath writes the shortest decimals and gives nothing for a missing end', () => {
    const list = [mod('a', { x: 0, y: 0, w: 301, h: 201 }), mod('b', { x: 600, y: -0.5, w: 240, h: 120 })];
    expect(edgePath(list, { from: 'a', to: 'b' })?.d).toBe('M 301 100.5 C 450.5 100.5, 450.5 59.5, 600 59.5');
    expect(edgePath(list, { from: 'a', to: 'zz' })).toBeUndefined();
  });
});
