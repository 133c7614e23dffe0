import { describe, expect, it } from 'vitest';
import { defaultModules, type CanvasFrame, type CanvasModule } from '../model/index';
import {
  builtinCanvasTemplates,
  instantiateTemplate,
  layoutToTemplate,
  readUserTemplates,
  type CanvasTemplate,
} from './index';

const builtin = (id: string) => builtinCanvasTemplates.find((template) => template.id === id)!;
const byId = <T extends { id: string }>(list: T[], id: string) => list.find((record) => record.id === id);

describe('built-in templates', () => {
  it('come in their fixed order, all built in', () => {
    expect(builtinCanvasTemplates.map((template) => [template.id, template.builtin])).toEqual([
      ['tpl-recruit', true],
      ['tpl-product', true],
      ['tpl-multi', true],
      ['tpl-workbench', true],
    ]);
  });

  it.each([
    // template, record id, expected members
    ['tpl-product', 'tpl-product-f2', { x: 455, y: 0, w: 415, h: 1730, color: '#10b981', title: '产品详情' }],
    ['tpl-product', 'tpl-product-m4', { kind: 'notes', x: 475, y: 1138, w: 375, h: 320, z: 4, frameId: 'tpl-product-f2' }],
    ['tpl-product', 'tpl-product-m3', { kind: 'image', x: 475, y: 594, frameId: 'tpl-product-f2' }],
    ['tpl-recruit', 'tpl-recruit-m2', { kind: 'image', title: '二维码', x: 88, y: 490, w: 240, h: 240, src: '', alt: '' }],
    ['tpl-multi', 'tpl-multi-f3', { x: 910, title: '知乎', color: '#0ea5e9' }],
    ['tpl-multi', 'tpl-multi-m6', { kind: 'notes', x: 930, y: 574, frameId: 'tpl-multi-f3' }],
  ])('%s places %s', (id, recordId, expected) => {
    const { frames, modules } = instantiateTemplate(builtin(id));
    const record = byId<CanvasFrame | CanvasModule>([...frames, ...modules], recordId);
    expect(record).toMatchObject(expected);
  });

  it('gives image slots an empty src and alt, and notes slots no src', () => {
    const { modules } = instantiateTemplate(builtin('tpl-recruit'));
    expect(modules.map((module) => [module.id, module.src, module.alt])).toEqual([
      ['tpl-recruit-m1', '', ''],
      ['tpl-recruit-m2', '', ''],
      ['tpl-recruit-m3', undefined, undefined],
    ]);
    expect('src' in modules[2]).toBe(false);
  });

  it('lays the workbench template out as the default workbench, stacked in slot order', () => {
    const { frames, modules } = instantiateTemplate(builtin('tpl-workbench'));
    expect(frames).toEqual([]);
    const box = ({ kind, title, x, y, w, h }: CanvasModule) => ({ kind, title, x, y, w, h });
    expect(modules.map(box)).toEqual(defaultModules().map(box));
    expect(modules.map((module) => [module.id, module.z, module.frameId])).toEqual([
      ['tpl-workbench-m1', 1, undefined],
      ['tpl-workbench-m2', 2, undefined],
      ['tpl-workbench-m3', 3, undefined],
      ['tpl-workbench-m4', 4, undefined],
    ]);
  });

  it('keeps every built-in slot inside its frame', () => {
    for (const template of builtinCanvasTemplates) {
      const { frames, modules } = instantiateTemplate(template);
      for (const module of modules) {
        const frame = byId(frames, module.frameId ?? '');
        if (!frame) continue;
        expect(module.x).toBeGreaterThanOrEqual(frame.x);
        expect(module.y).toBeGreaterThanOrEqual(frame.y + 30);
        expect(module.x + module.w).toBeLessThanOrEqual(frame.x + frame.w);
        expect(module.y + module.h).toBeLessThanOrEqual(frame.y + frame.h);
      }
    }
  });

  it('are not changed by instantiating them', () => {
    const before = JSON.stringify(builtinCanvasTemplates);
    const first = instantiateTemplate(builtin('tpl-multi'));
    first.modules[0].x = 999;
    first.frames[0].title = 'changed';
    expect(JSON.stringify(builtinCanvasTemplates)).toBe(before);
    expect(instantiateTemplate(builtin('tpl-multi')).modules[0].x).toBe(20);
  });
});

function userTemplate(frames: unknown[], slots: unknown[]): CanvasTemplate {
  return readUserTemplates([{ id: 'tpl-user-a', name: 'mine', frames, slots }])[0];
}

describe('instantiateTemplate', () => {
  it('clamps each frame and module to its minimum size', () => {
    const template = userTemplate([{ title: 'f', x: 0, y: 0, w: 100, h: 50 }], [{ kind: 'image', title: 's', x: 0, y: 0, w: 100, h: 50, frame: 0 }]);
    const { frames, modules } = instantiateTemplate(template);
    expect([frames[0].w, frames[0].h, modules[0].w, modules[0].h]).toEqual([280, 160, 240, 120]);
  });

  it('places slots from the frame as written, so a frame clamped at the world limit loses their places', () => {
    const template = userTemplate([{ title: 'far', x: 2000, y: 0, w: 415, h: 737 }], [{ kind: 'notes', title: 'n', x: 20, y: 50, w: 375, h: 200, frame: 0 }]);
    const { frames, modules } = instantiateTemplate(template);
    expect([frames[0].x, modules[0].x, modules[0].y]).toEqual([1600, 1600, 50]);
  });

  it('adds the origin and rounds halves up', () => {
    const template = userTemplate([{ title: 'f', x: 0.5, y: -2.5, w: 415, h: 737 }], [{ kind: 'ai', title: 'a', x: 10, y: 10, w: 300, h: 200, frame: 0 }]);
    const { frames, modules } = instantiateTemplate(template, { x: 100, y: 100 });
    expect([frames[0].x, frames[0].y]).toEqual([101, 98]);
    expect([modules[0].x, modules[0].y]).toEqual([111, 108]);
  });

  it('leaves the colour out when the template frame has an empty one', () => {
    const template = userTemplate([{ title: 'f', w: 415, h: 737, color: '' }], [{ kind: 'notes', title: 'n' }]);
    expect('color' in instantiateTemplate(template).frames[0]).toBe(false);
  });
});

describe('layoutToTemplate', () => {
  const frames: CanvasFrame[] = [
    { id: 'frame-1', title: '第一屏', x: 100, y: 200, w: 415, h: 737, color: '#3b82f6', collapsed: true },
    { id: 'frame-2', title: '第二屏', x: 555, y: 200, w: 415, h: 737, color: '' },
  ];
  const modules: CanvasModule[] = [
    { id: 'image-1', kind: 'image', title: '封面', x: 120, y: 250, w: 375, h: 400, z: 5, src: '/p/a.png', alt: 'a', frameId: 'frame-1', locked: true },
    { id: 'image-2', kind: 'image', title: '空槽', x: 40, y: 150, w: 300, h: 200, z: 1 },
    // Outside its frame's box since the frame was made smaller.
    { id: 'm-notes', kind: 'notes', title: '便签', x: 500, y: 100, w: 240, h: 120, z: 2, frameId: 'frame-2' },
    { id: 'm-lost', kind: 'editor', title: '正文', x: 60, y: 1000, w: 400, h: 300, z: 3, frameId: 'frame-gone' },
  ];
  const template = layoutToTemplate({ frames, modules }, '  我的版式  ', 'tpl-user-x');

  it('measures from the top-left corner of everything, frames at their full height', () => {
    expect(template.frames).toEqual([
      { title: '第一屏', x: 60, y: 100, w: 415, h: 737, color: '#3b82f6' },
      { title: '第二屏', x: 515, y: 100, w: 415, h: 737 },
    ]);
  });

  it('measures framed modules from their frame, others from the origin', () => {
    expect(template.slots).toEqual([
      { kind: 'image', title: '封面', x: 20, y: 50, w: 375, h: 400, frame: 0, src: '/p/a.png' },
      { kind: 'image', title: '空槽', x: 0, y: 50, w: 300, h: 200, src: '' },
      { kind: 'notes', title: '便签', x: -55, y: -100, w: 240, h: 120, frame: 1 },
      { kind: 'editor', title: '正文', x: 20, y: 900, w: 400, h: 300 },
    ]);
  });

  it.each([
    ['  我的版式  ', '我的版式'],
    ['   ', '我的模板'],
    ['一二三四五六七八九十一二三四五六七八', '一二三四五六七八九十一二三四五六'],
  ])('names %j as %j', (name, expected) => {
    expect(layoutToTemplate({ frames, modules }, name, 'id').name).toBe(expected);
  });

  it('is a user template with the given id', () => {
    expect([template.id, template.builtin, template.desc]).toEqual(['tpl-user-x', false, '从当前画布存下来的布局']);
  });

  it('rebuilds the arrangement at the world origin, images included', () => {
    const { frames: placed, modules: rebuilt } = instantiateTemplate(template);
    expect(placed.map((frame) => [frame.x, frame.y])).toEqual([
      [60, 100],
      [515, 100],
    ]);
    expect(rebuilt[0]).toMatchObject({ x: 80, y: 150, src: '/p/a.png', frameId: 'tpl-user-x-f1' });
    expect(rebuilt[0].locked).toBeUndefined();
  });

  it('gives an empty template at the origin for an empty layout', () => {
    expect(layoutToTemplate({ frames: [], modules: [] }, 'x', 'id')).toMatchObject({ frames: [], slots: [] });
  });
});

describe('readUserTemplates', () => {
  const slot = (extra: Record<string, unknown>) => ({ kind: 'image', title: 's', x: 1, y: 2, w: 300, h: 200, ...extra });
  const twoFrames = [{ title: 'a' }, { title: 'b' }];

  it.each([
    ['0.5 reads as 0', 0.5, 0],
    ['1.9 reads as 1', 1.9, 1],
    ['-1 is no frame', -1, undefined],
    ['the count is no frame', 2, undefined],
    ['numeric text is no frame', '0', undefined],
    ['Infinity is no frame', Infinity, undefined],
  ])('frame index: %s', (_, frame, expected) => {
    const read = userTemplate(twoFrames, [slot({ frame })]).slots[0];
    expect(read.frame).toBe(expected);
    if (expected === undefined) expect('frame' in read).toBe(false);
  });

  it('counts only the frames it kept for the index', () => {
    const read = userTemplate(['not a frame', { title: 'kept' }], [slot({ frame: 1 })]);
    expect(read.frames).toHaveLength(1);
    expect(read.slots[0].frame).toBeUndefined();
  });

  it.each([
    ['not a list', { id: 'x' }],
    ['a text', 'tpl'],
  ])('gives nothing for %s', (_, value) => {
    expect(readUserTemplates(value)).toEqual([]);
  });

  it('skips entries without a usable id, lists or slots', () => {
    const read = readUserTemplates([
      'text',
      null,
      { id: '  ', frames: [], slots: [slot({})] },
      { id: 7, frames: [], slots: [slot({})] },
      { id: 'no-frames', slots: [slot({})] },
      { id: 'slots-text', frames: [], slots: 'x' },
      { id: 'no-kind', frames: [{ title: 'f' }], slots: [{ kind: 'video' }, { title: 'none' }] },
      { id: ' kept ', frames: [], slots: [slot({})] },
      { id: ' kept ', frames: [], slots: [slot({})] },
    ]);
    expect(read.map((template) => template.id)).toEqual([' kept ', ' kept ']);
  });

  it('fills defaults for members of the wrong type, numeric text included', () => {
    const [read] = readUserTemplates([
      {
        id: 'tpl-user-1',
        builtin: true,
        desc: 5,
        frames: [{ x: '10', w: 0.5, h: -3 }, { title: '', color: '' }],
        slots: [{ kind: 'notes', src: '/not/kept.png' }, { kind: 'image', title: 3, w: 0, h: '9' }],
      },
    ]);
    expect(read).toEqual({
      id: 'tpl-user-1',
      name: '我的模板',
      desc: '',
      builtin: false,
      frames: [
        { title: '画框', x: 0, y: 0, w: 1, h: 1 },
        { title: '', x: 0, y: 0, w: 415, h: 737, color: '' },
      ],
      slots: [
        { kind: 'notes', title: '模块', x: 0, y: 0, w: 360, h: 260 },
        { kind: 'image', title: '模块', x: 0, y: 0, w: 1, h: 260, src: '' },
      ],
    });
  });

  it('trims a stored name but does not cut it', () => {
    const name = '三十个字'.repeat(7) + '两个';
    expect(readUserTemplates([{ id: 'a', name: `  ${name} `, frames: [], slots: [slot({})] }])[0].name).toBe(name);
  });

  it('reads back what layoutToTemplate made', () => {
    const made = layoutToTemplate(
      { frames: [{ id: 'f', title: 't', x: 0, y: 0, w: 415, h: 737 }], modules: [{ id: 'm', kind: 'image', title: 'i', x: 20, y: 50, w: 375, h: 300, z: 1, frameId: 'f' }] },
      'n',
      'tpl-user-1',
    );
    expect(readUserTemplates(JSON.parse(JSON.stringify([made])))).toEqual([made]);
  });
});
