import { describe, expect, it } from 'vitest';
import { defaultEdges, defaultModules, defaultWorkspace, type CanvasLayout } from './records';
import { normalizeLayout, normalizeWorkspace } from './reader';

const defaultIds = ['m-editor', 'm-assets', 'm-ai', 'm-notes'];
const ids = (layout: CanvasLayout) => layout.modules.map((m) => m.id);
const pairs = (layout: CanvasLayout) => layout.edges.map((e) => `${e.from}>${e.to}`);
const bothDefaultEdges = ['m-assets>m-editor', 'm-editor>m-ai'];

function stored(module: Record<string, unknown>) {
  return { id: 'a', kind: 'notes', ...module };
}

describe('normalizeLayout: what falls back to the workbench', () => {
  it.each([
    ['null (unparsable storage)', null, {}, defaultIds, []],
    ['a number', 7, {}, defaultIds, []],
    ['a text', 'workspace', {}, defaultIds, []],
    ['false', false, {}, defaultIds, []],
    ['null, allowEmpty', null, { allowEmpty: true }, [], []],
    ['an array: an object without members', [], {}, defaultIds, bothDefaultEdges],
    ['an array, allowEmpty', [1, 2], { allowEmpty: true }, [], []],
    ['modules missing, edges missing', {}, {}, defaultIds, bothDefaultEdges],
    ['modules empty, edges missing', { modules: [] }, {}, defaultIds, bothDefaultEdges],
    ['modules empty, edges empty', { modules: [], edges: [] }, {}, defaultIds, []],
    ['modules all malformed', { modules: [1, null, { id: 3, kind: 'notes' }, { id: 'x', kind: 'video' }] }, {}, defaultIds, bothDefaultEdges],
    ['modules empty, allowEmpty', { modules: [] }, { allowEmpty: true }, [], []],
    ['modules not an array', { modules: { 0: { id: 'a', kind: 'ai' } } }, {}, defaultIds, bothDefaultEdges],
    [
      'm-editor and m-ai without m-assets, no edges member',
      { modules: [stored({ id: 'm-editor', kind: 'editor' }), stored({ id: 'm-ai', kind: 'ai' })] },
      {},
      ['m-editor', 'm-ai'],
      ['m-editor>m-ai'],
    ],
  ])('%s', (_label, value, options, moduleIds, edgePairs) => {
    const layout = normalizeLayout(value, options);
    expect(ids(layout)).toEqual(moduleIds);
    expect(pairs(layout)).toEqual(edgePairs);
    expect(layout.frames).toEqual([]);
    expect(layout.view).toEqual({ x: 40, y: 24, scale: 1 });
  });

  it('builds fresh default records on every call', () => {
    const a = normalizeLayout(null);
    const b = normalizeLayout(null);
    expect(a.modules[0]).not.toBe(b.modules[0]);
    a.modules[0].x = 999;
    expect(normalizeLayout(null).modules[0].x).toBe(0);
    expect(defaultModules()[0].x).toBe(0);
  });

  it('gives the workbench for a stored workspace without modules, keeping its frames', () => {
    const layout = normalizeLayout({ modules: [], frames: [{ id: 'f', x: 1, y: 2 }] });
    expect(ids(layout)).toEqual(defaultIds);
    expect(layout.frames.map((f) => f.id)).toEqual(['f']);
  });
});

describe('normalizeLayout: modules', () => {
  it.each([
    ['x 2000.4 is bounded', { x: 2000.4 }, { x: 1600 }],
    ['x −3.5 rounds half up', { x: -3.5 }, { x: -3 }],
    ['y 2.5 rounds half up', { y: 2.5 }, { y: 3 }],
    ['y −1600.6 is bounded', { y: -1600.6 }, { y: -1600 }],
    ['w 100 widens to 240', { w: 100 }, { w: 240 }],
    ['h 10 grows to 120', { h: 10 }, { h: 120 }],
    ['z 2.5 stays', { z: 2.5 }, { z: 2.5 }],
    ['text-typed numbers take the defaults', { x: '5', y: '6', w: '500', h: '300', z: '9' }, { x: 0, y: 0, w: 360, h: 260, z: 1 }],
    ['non-finite stand-ins take the defaults', { x: null, w: true, z: [] }, { x: 0, w: 360, z: 1 }],
    ['an empty title takes the kind title', { title: '' }, { title: '便签' }],
    ['a numeric title takes the kind title', { title: 5 }, { title: '便签' }],
    ['a title is kept as stored', { title: '  我的  ' }, { title: '  我的  ' }],
  ])('%s', (_label, fields, expected) => {
    const [module] = normalizeLayout({ modules: [stored(fields)] }).modules;
    expect(module).toMatchObject(expected);
  });

  it.each([
    ['src empty is dropped', { src: '' }, 'src', undefined],
    ['src kept for any kind', { src: 'a.png' }, 'src', 'a.png'],
    ['alt empty is kept', { alt: '' }, 'alt', ''],
    ['alt numeric is dropped', { alt: 3 }, 'alt', undefined],
    ['locked 1 is dropped', { locked: 1 }, 'locked', undefined],
    ['locked false is dropped', { locked: false }, 'locked', undefined],
    ['locked true is kept', { locked: true }, 'locked', true],
    ['frameId naming no frame is dropped', { frameId: 'ghost' }, 'frameId', undefined],
    ['frameId naming a kept frame stays', { frameId: 'f' }, 'frameId', 'f'],
  ])('%s', (_label, fields, key, value) => {
    const [module] = normalizeLayout({ modules: [stored(fields)], frames: [{ id: 'f' }] }).modules;
    if (value === undefined) expect(module).not.toHaveProperty(key);
    else expect(module).toHaveProperty(key, value);
  });

  it('writes fields in their stored order and drops unknown members', () => {
    const [module] = normalizeLayout({
      modules: [{ locked: true, frameId: 'f', junk: 1, alt: 'a', src: 's', z: 2, h: 300, w: 300, y: 1, x: 1, title: 't', kind: 'image', id: 'i' }],
      frames: [{ id: 'f' }],
    }).modules;
    expect(Object.keys(module)).toEqual(['id', 'kind', 'title', 'x', 'y', 'w', 'h', 'z', 'src', 'alt', 'frameId', 'locked']);
  });

  it('keeps two modules with one id, accepts an empty id, and drops an unknown kind with its edges', () => {
    const layout = normalizeLayout({
      modules: [stored({ id: 'a' }), stored({ id: 'a', x: 5 }), stored({ id: '' }), stored({ id: 'v', kind: 'video' })],
      edges: [
        { from: 'a', to: '' },
        { from: 'a', to: 'v' },
        { from: 'a', to: 'a' },
        { from: 'a', to: '' },
      ],
    });
    expect(ids(layout)).toEqual(['a', 'a', '']);
    // Self-edges and repeated pairs are the edge tools' business, not the reader's.
    expect(pairs(layout)).toEqual(['a>', 'a>a', 'a>']);
  });
});

describe('normalizeLayout: frames', () => {
  it.each([
    ['100 × 50 reads as 120 × 60', { w: 100, h: 50 }, { w: 120, h: 60 }],
    ['200 × 100 is kept as stored', { w: 200, h: 100 }, { w: 200, h: 100 }],
    ['missing size is a phone screen', {}, { w: 415, h: 737 }],
    ['position rounds and bounds', { x: 1700, y: -2.5 }, { x: 1600, y: -2 }],
    ['text collapsed reads false', { collapsed: 'true' }, { collapsed: false }],
    ['boolean collapsed is kept', { collapsed: true }, { collapsed: true }],
    ['empty title reads 画框', { title: '' }, { title: '画框' }],
  ])('%s', (_label, fields, expected) => {
    const [frame] = normalizeLayout({ frames: [{ id: 'f', ...fields }] }).frames;
    expect(frame).toMatchObject(expected);
  });

  it('keeps the first of an id and skips entries without a usable id', () => {
    const layout = normalizeLayout({
      frames: [{ id: 'f', title: 'one' }, { id: 'f', title: 'two' }, { id: '' }, { id: 4 }, 'f', { id: 'g', color: '' }],
    });
    expect(layout.frames.map((f) => [f.id, f.title])).toEqual([
      ['f', 'one'],
      ['g', '画框'],
    ]);
    expect(layout.frames[1]).not.toHaveProperty('color');
  });
});

describe('normalizeLayout: edges and view', () => {
  it('keeps edges whose ends exist, text labels only', () => {
    const layout = normalizeLayout({
      modules: [stored({ id: 'a' }), stored({ id: 'b' })],
      edges: [
        { from: 'a', to: 'b', label: '' },
        { from: 'a', to: 'b', label: { text: 'x' } },
        { from: 'a', to: 'c' },
        { from: 1, to: 'b' },
        null,
      ],
    });
    expect(layout.edges).toEqual([{ from: 'a', to: 'b', label: '' }, { from: 'a', to: 'b' }]);
  });

  it.each([
    ['scale 0 becomes 0.25', { x: 1, y: 2, scale: 0 }, { x: 1, y: 2, scale: 0.25 }],
    ['scale 5 becomes 2', { scale: 5 }, { x: 40, y: 24, scale: 2 }],
    ['scale as the text 1 gives 1', { x: 3, scale: '1' }, { x: 3, y: 24, scale: 1 }],
    ['a text view gives the defaults', 'far', { x: 40, y: 24, scale: 1 }],
    ['null view gives the defaults', null, { x: 40, y: 24, scale: 1 }],
    ['fractional values stay', { x: 0.5, y: -0.25, scale: 1.15 }, { x: 0.5, y: -0.25, scale: 1.15 }],
  ])('%s', (_label, view, expected) => {
    expect(normalizeLayout({ view }).view).toEqual(expected);
  });
});

describe('normalizeWorkspace', () => {
  it.each([
    ['notes text', { notes: '记一笔' }, '记一笔'],
    ['empty notes', { notes: '' }, ''],
    ['numeric notes', { notes: 5 }, ''],
    ['not an object', 'x', ''],
  ])('%s', (_label, value, notes) => {
    expect(normalizeWorkspace(value).notes).toBe(notes);
  });

  it.each([
    ['a module list stored empty stays empty: the writer cleared the board', { modules: [], frames: [{ id: 'f', title: '框' }], notes: '记' }, [], ['f']],
    ['no module list gives the workbench', { frames: [], notes: '记' }, defaultIds, []],
    ['a module list with nothing readable gives the workbench', { modules: [null, { id: 1 }], notes: '记' }, defaultIds, []],
  ])('%s', (_label, value, moduleIds, frameIds) => {
    const workspace = normalizeWorkspace(value);
    expect(ids(workspace)).toEqual(moduleIds);
    expect(workspace.frames.map((f) => f.id)).toEqual(frameIds);
    expect(workspace.notes).toBe('记');
    if (moduleIds.length === 0) expect(workspace.edges).toEqual([]);
  });

  it('reads the default workbench back as itself', () => {
    const workspace = defaultWorkspace();
    expect(normalizeWorkspace(JSON.parse(JSON.stringify(workspace)))).toEqual(workspace);
    expect(workspace.edges).toEqual(defaultEdges());
  });
});
