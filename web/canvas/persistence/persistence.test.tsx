// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { confirmClose } from '../../host/events';
import { setStorageFailureListener, storageGetJson, storageKeys, storageSetString, type StorageFailure } from '../../host/storage';
import { copyLayout, defaultEdges, defaultModules, firstRunWorkspace, type CanvasVersion, type Workspace } from '../model/index';
import { useCanvasPersistence } from './index';
import { maxStoredWorkspaceChars, maxStoredWorkspaceModules } from './startState';
import { workspaceSettleMs } from './useCanvasPersistence';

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
  // Unmounted with storage as the test left it, so no held write reaches the next test.
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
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

  it('an emptied board comes back empty, and its board record stays empty too', () => {
    const emptied = { modules: [], frames: [], edges: [], view: { x: 5, y: 6, scale: 0.5 }, notes: '记' };
    store(keys.workspace, emptied);
    store(keys.boards, { activeId: 'board-1', boards: [{ id: 'board-1', name: '主画布', layout: { ...emptied, notes: undefined }, updatedAt: 1 }] });
    const { result } = mount();
    expect(result.current.workspace).toEqual(emptied);
    expect(stored(keys.workspace)).toEqual(emptied);
    expect(stored(keys.boards).boards[0].layout.modules).toEqual([]);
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

describe('a stored workspace too large to read', () => {
  const tiny = (i: number) => ({ id: `m${i}`, kind: 'notes', title: 'n', x: i, y: 0, w: 1, h: 1, z: i });
  const over = (modules: number, notes = '') => JSON.stringify({ modules: Array.from({ length: modules }, (_, i) => tiny(i)), frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes });
  const workbench = { modules: defaultModules(), frames: [], edges: [], view: { x: 40, y: 24, scale: 1 }, notes: '' };

  it.each([
    // 30,000 modules of 2.5 MB is what froze a start; this one is over the text limit before it is parsed.
    ['a text over the limit', () => over(100, '长'.repeat(maxStoredWorkspaceChars)), /万个字符，超过上限 100 万个/],
    ['more modules than the limit', () => over(maxStoredWorkspaceModules + 1), new RegExp(`存了 ${maxStoredWorkspaceModules + 1} 个模块，超过上限 ${maxStoredWorkspaceModules} 个`)],
  ])('%s: the workbench stands in, the board is told, and the stored text is never written over until it is let go', (_, text, says) => {
    vi.useFakeTimers();
    const big = text();
    store(keys.workspace, big);
    const boardSet = { activeId: 'board-1', boards: [{ id: 'board-1', name: '主画布', layout: copyLayout(liveWorkspace()), updatedAt: 1 }] };
    store(keys.boards, boardSet);
    const parse = vi.spyOn(JSON, 'parse');
    const { result } = mount();
    if (big.length > maxStoredWorkspaceChars) expect(parse.mock.calls.some(([t]) => t === big)).toBe(false);
    expect(result.current.workspace).toEqual(workbench);
    expect(result.current.storedWorkspaceNotice).toMatch(says);
    expect(result.current.storedWorkspaceNotice).toContain('存档原样留着');
    // The active board keeps what it held: it is not synced with the stand-in.
    expect(stored(keys.boards)).toEqual(boardSet);

    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '改了' })));
    act(() => vi.advanceTimersByTime(workspaceSettleMs * 2));
    window.dispatchEvent(new Event('pagehide'));
    expect(localStorage.getItem(keys.workspace)).toBe(big);

    act(() => result.current.dropStoredWorkspace());
    expect(result.current.storedWorkspaceNotice).toBeNull();
    expect(stored(keys.workspace)).toEqual({ ...workbench, notes: '改了' });
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '又改了' })));
    act(() => vi.advanceTimersByTime(workspaceSettleMs * 2));
    expect(stored(keys.workspace).notes).toBe('又改了');
  });

  it('asked for all the same, the refused workspace becomes the live one and is written as usual from then on', () => {
    vi.useFakeTimers();
    const big = over(maxStoredWorkspaceModules + 1);
    store(keys.workspace, big);
    const { result } = mount();
    act(() => result.current.loadStoredWorkspace());
    expect(result.current.storedWorkspaceNotice).toBeNull();
    expect(result.current.workspace.modules).toHaveLength(maxStoredWorkspaceModules + 1);
    act(() => vi.advanceTimersByTime(workspaceSettleMs * 2));
    expect(stored(keys.workspace).modules).toHaveLength(maxStoredWorkspaceModules + 1);
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '改了' })));
    act(() => vi.advanceTimersByTime(workspaceSettleMs * 2));
    expect(stored(keys.workspace).notes).toBe('改了');
  });

  it('a workspace at the limits is read as usual', () => {
    store(keys.workspace, over(maxStoredWorkspaceModules));
    const { result } = mount();
    expect(result.current.workspace.modules).toHaveLength(maxStoredWorkspaceModules);
    expect(result.current.storedWorkspaceNotice).toBeNull();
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
  it('holds the workspace during a gesture and writes it once, with the newest value, after the release', () => {
    vi.useFakeTimers();
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    for (let step = 1; step <= 30; step++) {
      act(() => result.current.setWorkspace((w) => ({ ...w, view: { ...w.view, x: step } })));
      act(() => vi.advanceTimersByTime(16));
    }
    expect(result.current.workspace.view.x).toBe(30);
    expect(setItem).not.toHaveBeenCalled();
    // The board's own release handler may still change it after the window's release.
    act(() => {
      window.dispatchEvent(new MouseEvent('mouseup'));
      result.current.setWorkspace((w) => ({ ...w, notes: '放下' }));
    });
    act(() => vi.advanceTimersByTime(0));
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.workspace]);
    expect(stored(keys.workspace)).toEqual({ ...result.current.workspace });
    expect(stored(keys.workspace).notes).toBe('放下');
    act(() => vi.advanceTimersByTime(workspaceSettleMs * 4));
    expect(setItem).toHaveBeenCalledTimes(1);
  });

  it('writes changes that no release ends once they have been quiet for the settle time', () => {
    vi.useFakeTimers();
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    for (const scale of [1.15, 1.3, 1.5]) {
      act(() => result.current.setWorkspace((w) => ({ ...w, view: { ...w.view, scale } })));
      act(() => vi.advanceTimersByTime(workspaceSettleMs - 50));
    }
    expect(setItem).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(50));
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(stored(keys.workspace).view.scale).toBe(1.5);
  });

  it.each<[string, (hook: { current: ReturnType<typeof useCanvasPersistence> }, unmount: () => void) => void]>([
    ['a reader of the key', () => expect(storageGetJson<Workspace | null>(keys.workspace, null)?.notes).toBe('新')],
    ['a write of another key', () => storageSetString(storageKeys.markdownAppTheme, 'dark')],
    ['the page going away', () => window.dispatchEvent(new Event('pagehide'))],
    ['the close flow', () => confirmClose()],
    ['the unmount', (_hook, unmount) => unmount()],
  ])('writes the held workspace at once for %s', (_name, trigger) => {
    vi.useFakeTimers();
    const { result, unmount } = mount();
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '新' })));
    expect(stored(keys.workspace).notes).toBe('');
    trigger(result, unmount);
    expect(stored(keys.workspace).notes).toBe('新');
  });

  it('a board switch stores the workspace before the boards', () => {
    const { result } = mount();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    act(() => {
      result.current.setWorkspace((w) => ({ ...w, notes: '另一块板' }));
      result.current.setBoards((set) => ({ ...set }));
    });
    expect(setItem.mock.calls.map(([key]) => key)).toEqual([keys.workspace, keys.boards]);
    expect(stored(keys.workspace).notes).toBe('另一块板');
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

  it('keeps the state through a refused write, reports it when the held write runs, and writes the whole value at the next change', () => {
    vi.useFakeTimers();
    const { result } = mount();
    const failures: StorageFailure[] = [];
    setStorageFailureListener((failure) => void failures.push(failure));
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: '第一笔' })));
    expect(failures).toEqual([]);
    act(() => vi.advanceTimersByTime(workspaceSettleMs));
    expect(failures).toEqual([{ key: keys.workspace, reason: 'write-failed', detail: 'The quota has been exceeded.' }]);
    expect(result.current.workspace.notes).toBe('第一笔');
    expect(stored(keys.workspace).notes).toBe('');
    act(() => result.current.setWorkspace((w) => ({ ...w, notes: w.notes + '，第二笔' })));
    act(() => vi.advanceTimersByTime(workspaceSettleMs));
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
