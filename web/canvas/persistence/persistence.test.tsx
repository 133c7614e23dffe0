// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setStorageFailureListener, storageKeys, type StorageFailure } from '../../host/storage';
import { copyLayout, defaultEdges, defaultModules, firstRunWorkspace, type CanvasVersion, type Workspace } from '../model/index';
import { useCanvasPersistence } from './index';

const keys = {
  workspace: storageKeys.velmoraWorkspace,
  versions: storageKeys.velmoraCanvasVersions,
  snapshots: storageKeys.velmoraWorkspaceSnapshots,
  views: storageKeys.velmoraCanvasViews,
  keyframes: storageKeys.velmoraWorkspaceKeyframes,
  templates: storageKeys.velmoraCanvasTemplates,
  boards: storageKeys.velmoraCanvasBoards,
};

const stored = (key: string) => {
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
};
const store = (key: string, value: unknown) => localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
const mount = () => renderHook(() => useCanvasPersistence());
const ids = (list: { id: string }[]) => list.map((record) => record.id);

function liveWorkspace(): Workspace {
  return {
    modules: [{ id: 'm-live', kind: 'notes', title: '现在', x: 0, y: 0, w: 240, h: 120, z: 1 }],
    frames: [],
    edges: [],
    view: { x: 10, y: 20, scale: 1 },
    notes: '便签',
  };
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  setStorageFailureListener(null);
});

describe('the workspace at start', () => {
  it.each([
    ['no key', undefined],
    ['an empty text', ''],
  ])('%s gives the first-run layout, written at once', (_, value) => {
    if (value !== undefined) store(keys.workspace, value);
    const { result } = mount();
    expect(result.current.workspace).toEqual(firstRunWorkspace());
    expect(stored(keys.workspace)).toEqual(firstRunWorkspace());
  });

  it.each([
    ['text that is not JSON', '{"modules": [', []],
    ['an empty JSON array', '[]', defaultEdges()],
  ])('%s gives the default workbench', (_, value, edges) => {
    store(keys.workspace, value);
    const { result } = mount();
    const expected = { modules: defaultModules(), frames: [], edges, view: { x: 40, y: 24, scale: 1 }, notes: '' };
    expect(result.current.workspace).toEqual(expected);
    expect(stored(keys.workspace)).toEqual(expected);
  });

  it('writes the four keys once at start, in order, and never the keyframes or the older stores', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    store(keys.keyframes, [{ id: 'a', x: 0, y: 0, w: 10, h: 10 }, 'junk']);
    setItem.mockClear();
    const { result } = mount();
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.workspace, keys.versions, keys.templates, keys.boards]);
    expect(result.current.canvasKeyframes).toEqual([{ id: 'a', title: '第 1 帧', x: 0, y: 0, w: 10, h: 10 }]);
    expect(localStorage.getItem(keys.keyframes)).toBe('[{"id":"a","x":0,"y":0,"w":10,"h":10},"junk"]');
    expect(stored(keys.versions)).toEqual({ versions: [], imported: [] });
    expect(stored(keys.templates)).toEqual([]);
  });
});

describe('boards at start', () => {
  it('without a stored set, makes one board from the workspace', () => {
    store(keys.workspace, liveWorkspace());
    const { result } = mount();
    const { boards, workspace } = result.current;
    expect(boards.activeId).toBe('board-1');
    expect(boards.boards.map((b) => b.name)).toEqual(['主画布']);
    expect(boards.boards[0].layout).toEqual(copyLayout(workspace));
    expect(boards.boards[0].layout).not.toBe(workspace);
    expect(stored(keys.boards).boards[0].layout.notes).toBeUndefined();
  });

  it('gives the stored active board the workspace layout and leaves the others alone', () => {
    store(keys.workspace, liveWorkspace());
    const other = { modules: [{ id: 'm-other', kind: 'ai', title: 'AI', x: 5, y: 5, w: 300, h: 200, z: 1 }], frames: [], edges: [], view: { x: 1, y: 2, scale: 0.5 } };
    const stale = { modules: [{ id: 'm-stale', kind: 'editor', title: '旧', x: 0, y: 0, w: 300, h: 200, z: 1 }], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 } };
    store(keys.boards, {
      activeId: 'board-2',
      boards: [
        { id: 'board-1', name: '一', layout: other, updatedAt: 11 },
        { id: 'board-2', name: '二', layout: stale, updatedAt: 22 },
      ],
    });
    mount();
    const set = stored(keys.boards);
    expect(set.activeId).toBe('board-2');
    expect(ids(set.boards[1].layout.modules)).toEqual(['m-live']);
    expect(set.boards[1].layout.view).toEqual({ x: 10, y: 20, scale: 1 });
    expect(set.boards[1].updatedAt).toBe(22);
    expect(set.boards[0]).toEqual({ id: 'board-1', name: '一', layout: other, updatedAt: 11 });
  });
});

describe('versions at start', () => {
  const snapshot = { id: 'snap-1', title: '旧快照', at: 1000, modules: [{ id: 'm-a', kind: 'notes', title: 'a', x: 0, y: 0, w: 240, h: 120, z: 1 }], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 } };
  const view = { id: 'view-1', name: '旧视角', view: { x: 3, y: 4, scale: 0.5 }, createdAt: 2000 };

  it('imports the older snapshots and views once and leaves both keys as they were', () => {
    store(keys.snapshots, [snapshot]);
    store(keys.views, [view]);
    const first = mount();
    expect(first.result.current.canvasVersions.map((v) => [v.title, v.origin])).toEqual([
      ['旧视角', 'view'],
      ['旧快照', 'snapshot'],
    ]);
    first.unmount();
    const second = mount();
    expect(second.result.current.canvasVersions).toHaveLength(2);
    expect(stored(keys.versions).imported).toEqual(['snapshot:snap-1', 'view:view-1']);
    expect(stored(keys.snapshots)).toEqual([snapshot]);
    expect(stored(keys.views)).toEqual([view]);
  });
});

describe('setCanvasVersions', () => {
  const version = (id: string): CanvasVersion => ({ id, title: id, at: 5, layout: null, camera: { x: 0, y: 0, scale: 1 }, origin: 'manual' });

  it('keeps its identity and writes nothing when the result is the current list', () => {
    const { result } = mount();
    const setter = result.current.setCanvasVersions;
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => result.current.setCanvasVersions((current) => current));
    act(() => result.current.setCanvasVersions(result.current.canvasVersions));
    expect(setItem).not.toHaveBeenCalled();
    expect(result.current.setCanvasVersions).toBe(setter);
  });

  it('replaces the list and keeps the imported keys', () => {
    store(keys.versions, { versions: [], imported: ['view:old'] });
    const { result } = mount();
    act(() => result.current.setCanvasVersions((current) => [version('ver-1'), ...current]));
    expect(stored(keys.versions)).toEqual({ versions: [version('ver-1')], imported: ['view:old'] });
  });
});

describe('writing', () => {
  it('writes a workspace replaced several times in one event once, with the last value', () => {
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => {
      result.current.setWorkspace((w) => ({ ...w, notes: 'a' }));
      result.current.setWorkspace((w) => ({ ...w, notes: w.notes + 'b' }));
    });
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.workspace]);
    expect(stored(keys.workspace).notes).toBe('ab');
  });

  it('writes an equal but new value, and nothing for the very same value', () => {
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => result.current.setBoards(result.current.boards));
    expect(setItem).not.toHaveBeenCalled();
    act(() => result.current.setBoards({ ...result.current.boards }));
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.boards]);
  });

  it('reports "unavailable" for each write when the page has no storage, and runs on in memory', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    const failures: StorageFailure[] = [];
    setStorageFailureListener((failure) => void failures.push(failure));
    const { result } = mount();
    expect(result.current.workspace).toEqual(firstRunWorkspace());
    expect(result.current.boards.boards).toHaveLength(1);
    expect(failures).toEqual([
      { key: keys.workspace, reason: 'unavailable' },
      { key: keys.versions, reason: 'unavailable' },
      { key: keys.templates, reason: 'unavailable' },
      { key: keys.boards, reason: 'unavailable' },
    ]);
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '还在' })));
    expect(result.current.workspace.notes).toBe('还在');
  });

  it('keeps the state through a refused write and writes the whole value at the next change', () => {
    const { result } = mount();
    const failures: StorageFailure[] = [];
    setStorageFailureListener((failure) => void failures.push(failure));
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '第一笔' })));
    expect(failures).toEqual([{ key: keys.workspace, reason: 'write-failed', detail: 'The quota has been exceeded.' }]);
    expect(result.current.workspace.notes).toBe('第一笔');
    expect(stored(keys.workspace).notes).toBe('');
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: w.notes + '，第二笔' })));
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(stored(keys.workspace)).toEqual(result.current.workspace);
    expect(stored(keys.workspace).notes).toBe('第一笔，第二笔');
  });

  it('does not rewrite at start what storage already holds, and writes at the first change', () => {
    store(keys.workspace, liveWorkspace());
    mount().unmount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const { result } = mount();
    expect(setItem).not.toHaveBeenCalled();
    act(() => result.current.setCustomTemplates((templates) => [...templates]));
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.templates]);
  });

  it('stores normalised values over damaged ones at start', () => {
    store(keys.templates, [{ id: 'tpl-user-1', name: '  我的  ', frames: [], slots: [{ kind: 'notes' }, { kind: 'video' }] }, 'junk']);
    store(keys.boards, '{"activeId":');
    store(keys.versions, 'not json');
    mount();
    expect(stored(keys.templates)).toEqual([
      { id: 'tpl-user-1', name: '我的', desc: '', builtin: false, frames: [], slots: [{ kind: 'notes', title: '模块', x: 0, y: 0, w: 360, h: 260 }] },
    ]);
    expect(ids(stored(keys.boards).boards)).toEqual(['board-1']);
    expect(stored(keys.versions)).toEqual({ versions: [], imported: [] });
  });
});
