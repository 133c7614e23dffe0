import { afterAll, describe, expect, it } from 'vitest';
import { defaultWorkspace, type CanvasCamera, type Workspace } from './records';
import { importLegacyVersions, readCamera, readLegacySnapshots, readLegacyViews, readVersions, readVersionStore } from './versionReaders';
import {
  addVersion,
  canRestoreVersion,
  copyLayout,
  createVersion,
  formatShortTime,
  nextVersionId,
  removeVersion,
  renameVersion,
  restoreModeHints,
  restoreModeLabels,
  restoreModes,
  restoreVersion,
  versionSummary,
  type CanvasVersion,
  type CanvasVersionStore,
} from './versions';

// Local times are read in a fixed zone without daylight saving time.
const previousZone = process.env.TZ;
process.env.TZ = 'Asia/Shanghai';
afterAll(() => {
  if (previousZone === undefined) delete process.env.TZ;
  else process.env.TZ = previousZone;
});

const local = (month: number, day: number, hour: number, minute: number) => new Date(2024, month - 1, day, hour, minute).getTime();

function version(id: string, at: number, fields: Partial<CanvasVersion> = {}): CanvasVersion {
  return { id, title: id, at, layout: copyLayout(defaultWorkspace()), camera: { x: 0, y: 0, scale: 1 }, origin: 'manual', ...fields };
}
const cameraOnly = (id: string, at: number, camera: CanvasCamera = { x: 0, y: 0, scale: 1 }) => version(id, at, { layout: null, camera });
const ids = (list: { id: string }[]) => list.map((v) => v.id);

describe('local time labels', () => {
  it('runs under a fixed time zone', () => {
    expect(process.env.TZ).toBe('Asia/Shanghai');
    expect(new Date(0).getHours()).toBe(8);
  });

  it.each([
    ['2 March 09:05', local(3, 2, 9, 5), '03-02 09:05'],
    ['31 December 23:59', local(12, 31, 23, 59), '12-31 23:59'],
    ['the epoch, 08:00 in Shanghai', 0, '01-01 08:00'],
    ['NaN', Number.NaN, '--'],
    ['Infinity', Infinity, '--'],
    ['past the date range', 8.64e15 + 1, '--'],
    ['the end of the date range', 8.64e15, '09-13 08:00'],
  ])('formatShortTime: %s', (_label, at, text) => {
    expect(formatShortTime(at)).toBe(text);
  });
});

describe('version list operations', () => {
  it.each([
    [[], 'ver-1'],
    [['ver-2', 'ver-10', 'ver-x', 'snapshot-3'], 'ver-11'],
    [['ver-1', 'ver-2'], 'ver-3'],
    [['ver-007'], 'ver-8'],
  ])('nextVersionId of %j', (list, next) => {
    expect(nextVersionId(list.map((id) => version(id, 0)))).toBe(next);
  });

  it('takes a number again after the largest one is deleted', () => {
    const list = [version('ver-3', 3), version('ver-2', 2), version('ver-1', 1)];
    expect(nextVersionId(removeVersion(list, 'ver-3'))).toBe('ver-3');
  });

  it.each([
    ['a title of spaces gives the time label', '   ', '03-02 09:05'],
    ['no title gives the time label', undefined, '03-02 09:05'],
    ['surrounding spaces go', '  上线前  ', '上线前'],
    ['30 characters keep 24', 'abcdefghijklmnopqrstuvwxyz1234', 'abcdefghijklmnopqrstuvwx'],
  ])('createVersion: %s', (_label, title, expected) => {
    const made = createVersion(defaultWorkspace(), [], { title, at: local(3, 2, 9, 5) });
    expect(made.title).toBe(expected);
    expect(made).toMatchObject({ id: 'ver-1', at: local(3, 2, 9, 5), origin: 'manual' });
  });

  it('copies the layout without the notes and clamps the camera', () => {
    const workspace: Workspace = { ...defaultWorkspace(), view: { x: 1, y: 2, scale: 9 }, notes: '秘密' };
    const made = createVersion(workspace, [version('ver-4', 0)], { at: 5 });
    expect(made.id).toBe('ver-5');
    expect(made.camera).toEqual({ x: 1, y: 2, scale: 2 });
    expect(made.layout).not.toHaveProperty('notes');
    expect(made.layout?.modules).toEqual(workspace.modules);
    // Editing the canvas after saving leaves the version as it was.
    workspace.modules[0].x = 777;
    workspace.view.x = 777;
    expect(made.layout?.modules[0].x).toBe(0);
    expect(made.layout?.view.x).toBe(1);
  });

  it('takes the current time without a usable at', () => {
    const before = Date.now();
    const made = createVersion(defaultWorkspace(), [], { at: Number.NaN });
    expect(made.at).toBeGreaterThanOrEqual(before);
    expect(made.at).toBeLessThanOrEqual(Date.now());
  });

  it('adds by time, newest first: a save behind a clock set back lands after the later one', () => {
    const list = [version('ver-2', 200), version('ver-1', 100)];
    expect(ids(addVersion(list, version('ver-3', 150)))).toEqual(['ver-2', 'ver-3', 'ver-1']);
    expect(ids(addVersion(list, version('ver-3', 200)))).toEqual(['ver-2', 'ver-3', 'ver-1']);
    expect(ids(addVersion(list, version('ver-3', 50)))).toEqual(['ver-2', 'ver-1', 'ver-3']);
  });

  it('drops the oldest entry of a full list, only inserts into a shorter one', () => {
    const full = Array.from({ length: 40 }, (_, i) => version(`ver-${40 - i}`, 1000 - i));
    const added = addVersion(full, version('ver-41', 5000));
    expect(added).toHaveLength(40);
    expect(added[0].id).toBe('ver-41');
    expect(ids(added)).not.toContain('ver-1');
    expect(addVersion(full.slice(0, 39), version('ver-41', 5000))).toHaveLength(40);
  });

  it.each<[string, (list: CanvasVersion[]) => CanvasVersion[]]>([
    ['rename to a blank text', (list) => renameVersion(list, 'ver-1', ' \n ')],
    ['rename of an unknown id', (list) => renameVersion(list, 'ver-9', '新')],
    ['rename to the same title', (list) => renameVersion(list, 'ver-1', ' 初稿 ')],
    ['remove of an unknown id', (list) => removeVersion(list, 'ver-9')],
  ])('the same list back: %s', (_label, call) => {
    const list = [version('ver-2', 2), version('ver-1', 1, { title: '初稿' })];
    expect(call(list)).toBe(list);
  });

  it('renames only that entry', () => {
    const list = [version('ver-2', 2), version('ver-1', 1)];
    const renamed = renameVersion(list, 'ver-1', '  定稿 ');
    expect(renamed.map((v) => v.title)).toEqual(['ver-2', '定稿']);
    expect(renamed[0]).toBe(list[0]);
  });

  it.each([
    ['3 modules at 1.15', version('v', 0, { layout: { ...copyLayout(defaultWorkspace()), modules: defaultWorkspace().modules.slice(0, 3) }, camera: { x: 0, y: 0, scale: 1.15 } }), '3 块 · 115%'],
    ['camera only at 0.5', cameraOnly('v', 0, { x: 0, y: 0, scale: 0.5 }), '仅镜头 · 50%'],
    ['a stored scale of 5', cameraOnly('v', 0, { x: 0, y: 0, scale: 5 }), '仅镜头 · 200%'],
  ])('versionSummary: %s', (_label, v, summary) => {
    expect(versionSummary(v)).toBe(summary);
  });

  it('names the three restore modes in display order', () => {
    expect(restoreModes.map((mode) => restoreModeLabels[mode])).toEqual(['布局 + 镜头', '只回布局', '只回镜头']);
    expect(restoreModeHints.camera).toBe('只把视角挪回去，一个模块都不动');
  });
});

describe('restoring', () => {
  const workspace: Workspace = { ...defaultWorkspace(), view: { x: 9, y: 9, scale: 1.5 }, notes: '留着' };
  const saved = version('ver-1', 1, {
    layout: { modules: [{ id: 'x', kind: 'image', title: '图', x: 1, y: 2, w: 300, h: 300, z: 1 }], frames: [], edges: [], view: { x: -5, y: -5, scale: 0.5 } },
    camera: { x: 100, y: 200, scale: 9 },
  });

  it.each([
    ['all', ['x'], { x: 100, y: 200, scale: 2 }],
    ['layout', ['x'], { x: 9, y: 9, scale: 1.5 }],
    ['camera', ['m-editor', 'm-assets', 'm-ai', 'm-notes'], { x: 100, y: 200, scale: 2 }],
  ] as const)('mode %s', (mode, moduleIds, view) => {
    const restored = restoreVersion(workspace, saved, mode);
    expect(ids(restored.modules)).toEqual(moduleIds);
    expect(restored.view).toEqual(view);
    expect(restored.notes).toBe('留着');
  });

  it('leaves the workspace alone for a camera-only version in modes all and layout', () => {
    const only = cameraOnly('v', 0, { x: 1, y: 1, scale: 1 });
    expect(restoreVersion(workspace, only)).toBe(workspace);
    expect(restoreVersion(workspace, only, 'layout')).toBe(workspace);
    expect(restoreVersion(workspace, only, 'camera').view).toEqual({ x: 1, y: 1, scale: 1 });
    expect([canRestoreVersion(only, 'all'), canRestoreVersion(only, 'layout'), canRestoreVersion(only, 'camera')]).toEqual([false, false, true]);
  });

  it('restores an empty stored layout to an empty canvas, keeping the notes', () => {
    const [empty] = readVersions([{ id: 'ver-1', layout: { modules: [] } }]);
    const restored = restoreVersion(workspace, empty, 'layout');
    expect([restored.modules, restored.frames, restored.edges]).toEqual([[], [], []]);
    expect(restored.notes).toBe('留着');
  });

  it('leaves the version as it was when the canvas is edited after a restore', () => {
    const restored = restoreVersion(workspace, saved, 'all');
    restored.modules[0].x = 1234;
    expect(saved.layout?.modules[0].x).toBe(1);
  });
});

describe('reading the store', () => {
  it('reads the first 40 of 45 valid entries in stored order, then sorts them', () => {
    const stored = Array.from({ length: 45 }, (_, i) => ({ id: `ver-${i + 1}`, at: i, layout: null }));
    const read = readVersions(stored);
    expect(read).toHaveLength(40);
    expect(read[0].id).toBe('ver-40');
    expect(read[39].id).toBe('ver-1');
  });

  it.each([
    ['another origin reads as manual', { origin: 'auto' }, { origin: 'manual' }],
    ['origin view stays', { origin: 'view' }, { origin: 'view' }],
    ['a camera with a text scale and no x or y', { camera: { scale: '1.5' } }, { camera: { x: 0, y: 0, scale: 1 } }],
    ['a camera that is not an object', { camera: 3 }, { camera: { x: 0, y: 0, scale: 1 } }],
    ['a camera scale out of range', { camera: { x: 1, y: 2, scale: 0.01 } }, { camera: { x: 1, y: 2, scale: 0.25 } }],
    ['a missing at reads 0 and titles by it', { title: ' ' }, { at: 0, title: '01-01 08:00' }],
    ['a long title is trimmed and cut', { title: '  abcdefghijklmnopqrstuvwxyz ' }, { title: 'abcdefghijklmnopqrstuvwx' }],
    ['layout false is camera-only', { layout: false }, { layout: null }],
    ['layout 0 is camera-only', { layout: 0 }, { layout: null }],
    ['layout "" is camera-only', { layout: '' }, { layout: null }],
    ['a layout that is a text is an empty layout', { layout: 'x' }, { layout: { modules: [], frames: [], edges: [], view: { x: 40, y: 24, scale: 1 } } }],
  ])('%s', (_label, fields, expected) => {
    const [read] = readVersions([{ id: 'ver-1', ...fields }]);
    expect(read).toMatchObject(expected);
  });

  it('gives every version without a stored camera a camera of its own', () => {
    const [a, b] = readVersions([{ id: 'ver-1' }, { id: 'ver-2' }]);
    expect(a.camera).toEqual({ x: 0, y: 0, scale: 1 });
    expect(a.camera).not.toBe(b.camera);
  });

  it('skips malformed entries and all but the first of an id', () => {
    const read = readVersions([null, 5, { id: '' }, { id: 3 }, { id: 'ver-1', title: '一' }, { id: 'ver-1', title: '二' }, { id: ' ver-1' }]);
    expect(read.map((v) => [v.id, v.title])).toEqual([
      ['ver-1', '一'],
      [' ver-1', '01-01 08:00'],
    ]);
  });

  it.each([
    ['null', null],
    ['a number', 4],
    ['an array', [{ id: 'ver-1' }]],
  ])('reads %s as an empty store', (_label, value) => {
    expect(readVersionStore(value)).toEqual({ versions: [], imported: [] });
  });

  it('keeps imported keys as stored, blank ones dropped, the last 500', () => {
    const keys = Array.from({ length: 600 }, (_, i) => `view:${i}`);
    const read = readVersionStore({ imported: [' snapshot:a ', '', '  ', 7, 'snapshot:a', 'snapshot:a', ...keys] });
    expect(read.imported).toHaveLength(500);
    expect(read.imported[0]).toBe('view:100');
    expect(readVersionStore({ imported: [' snapshot:a ', '', '  ', 7, 'snapshot:a', 'snapshot:a'] }).imported).toEqual([' snapshot:a ', 'snapshot:a', 'snapshot:a']);
  });

  it.each([
    ['not an object', 5, { x: 1, y: 1, scale: 1 }, { x: 1, y: 1, scale: 1 }],
    ['an unclamped fallback stays unclamped', null, { x: 1, y: 1, scale: 9 }, { x: 1, y: 1, scale: 9 }],
    ['finite members win', { x: 3, scale: 1.2 }, { x: 1, y: 1, scale: 1 }, { x: 3, y: 1, scale: 1.2 }],
    ['the fallback is clamped for an object', {}, { x: 1, y: 1, scale: 9 }, { x: 1, y: 1, scale: 2 }],
  ])('readCamera: %s', (_label, value, fallback, camera) => {
    expect(readCamera(value, fallback)).toEqual(camera);
  });
});

describe('older stores', () => {
  it('reads snapshots with their layout at the top level, at most 20', () => {
    const [first] = readLegacySnapshots([{ id: 's1', title: ' ', at: local(3, 2, 9, 5), modules: [{ id: 'a', kind: 'notes' }] }]);
    expect(first).toMatchObject({ id: 's1', title: '03-02 09:05', view: { x: 40, y: 24, scale: 1 } });
    expect(first.modules.map((m) => m.id)).toEqual(['a']);
    const many = Array.from({ length: 25 }, (_, i) => ({ id: `s${i}` }));
    expect(readLegacySnapshots(many)).toHaveLength(20);
    expect(readLegacySnapshots({ id: 's' })).toEqual([]);
  });

  it('reads saved views: trimmed ids, names, views that are objects, at most 12', () => {
    const views = readLegacyViews([
      { id: ' v1 ', name: '   ', view: { x: 1, y: 2, scale: 7 } },
      { id: 'v1', name: 'again', view: {} },
      { id: 'v2', name: '  一二三四五六七八九十一二三四五六七  ', view: [] },
      { id: 'v3', view: null },
      { id: 'v4' },
      { id: '  ', view: {} },
      { id: 5, view: {} },
    ]);
    expect(views).toEqual([
      { id: 'v1', name: '未命名视图', view: { x: 1, y: 2, scale: 2 }, createdAt: 0 },
      { id: 'v2', name: '一二三四五六七八九十一二三四五六', view: { x: 0, y: 0, scale: 1 }, createdAt: 0 },
    ]);
    expect(readLegacyViews(Array.from({ length: 15 }, (_, i) => ({ id: `v${i}`, view: {} })))).toHaveLength(12);
  });
});

describe('importing older records once', () => {
  const snapshots = [{ id: 'same', title: '旧快照', at: 300, modules: [{ id: 'a', kind: 'notes' }], view: { x: 1, y: 2, scale: 3 } }];
  const views = [{ id: 'same', name: '旧视角', view: { x: 5, y: 6, scale: 0.5 }, createdAt: 200 }, { id: 'late', name: '无时间', view: {} }];
  const empty: CanvasVersionStore = { versions: [], imported: [] };

  it('imports a snapshot and a view that share an id, numbering on, snapshots first', () => {
    const store = { versions: [version('ver-7', 100)], imported: ['view:gone'] };
    const imported = importLegacyVersions(store, { snapshots, views });
    expect(imported.versions.map((v) => [v.id, v.title, v.origin, v.layout === null])).toEqual([
      ['ver-8', '旧快照', 'snapshot', false],
      ['ver-9', '旧视角', 'view', true],
      ['ver-7', 'ver-7', 'manual', false],
      // A view without createdAt sorts last.
      ['ver-10', '无时间', 'view', true],
    ]);
    expect(imported.versions[0].camera).toEqual({ x: 1, y: 2, scale: 2 });
    expect(imported.versions[0].layout?.modules.map((m) => m.id)).toEqual(['a']);
    expect(imported.imported).toEqual(['view:gone', 'snapshot:same', 'view:same', 'view:late']);
  });

  it('gives the same store record back on the next start with unchanged older stores', () => {
    const once = importLegacyVersions(empty, { snapshots, views });
    expect(importLegacyVersions(once, { snapshots, views })).toBe(once);
    const reread = readVersionStore(JSON.parse(JSON.stringify(once)));
    expect(importLegacyVersions(reread, { snapshots, views })).toBe(reread);
    expect(importLegacyVersions(empty, { snapshots: null, views: 'x' })).toBe(empty);
  });

  it('imports again a record whose key was stored with surrounding spaces', () => {
    const store = readVersionStore({ versions: [], imported: [' snapshot:same ', 'view:same', 'view:late'] });
    const imported = importLegacyVersions(store, { snapshots, views });
    expect(imported.versions.map((v) => v.origin)).toEqual(['snapshot']);
    expect(imported.imported).toEqual([' snapshot:same ', 'view:same', 'view:late', 'snapshot:same']);
  });

  it('records the keys of records cut off at once behind 40 newer versions, and imports nothing next time', () => {
    const full = { versions: Array.from({ length: 40 }, (_, i) => version(`ver-${i + 1}`, 10_000 - i)), imported: [] };
    const imported = importLegacyVersions(full, { snapshots, views });
    expect(imported).not.toBe(full);
    expect(ids(imported.versions)).toEqual(ids(full.versions));
    expect(imported.imported).toEqual(['snapshot:same', 'view:same', 'view:late']);
    expect(importLegacyVersions(imported, { snapshots, views })).toBe(imported);
  });

  it('keeps the last 500 keys, stored repeats folded', () => {
    const stored = { versions: [], imported: ['view:a', 'view:a', ...Array.from({ length: 499 }, (_, i) => `view:old${i}`)] };
    const imported = importLegacyVersions(stored, { snapshots, views: [] });
    expect(imported.imported).toHaveLength(500);
    expect(imported.imported[0]).toBe('view:old0');
    expect(imported.imported[499]).toBe('snapshot:same');
    const more = importLegacyVersions({ versions: [], imported: imported.imported }, { snapshots: [], views });
    expect(more.imported.slice(0, 1).concat(more.imported.slice(-2))).toEqual(['view:old2', 'view:same', 'view:late']);
  });
});
