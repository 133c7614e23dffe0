// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { defaultWorkspace, type CanvasEdge, type CanvasModule, type Workspace } from '../../canvas/model';
import { imageHealthText, useCanvasImageCheck } from './useCanvasImageCheck';

const image = (id: string, src?: string): CanvasModule => ({ id, kind: 'image', title: `图 ${id}`, src, x: 0, y: 0, w: 375, h: 667, z: 1 });

function workspaceOf(modules: CanvasModule[], edges: CanvasEdge[], notes = ''): Workspace {
  return { ...defaultWorkspace(), modules, edges, frames: [], notes };
}

function setUp(initial: Workspace, readable: (path: string) => boolean) {
  const statuses: (string | null)[] = [];
  const reads: string[] = [];
  const hook = renderHook(() => {
    const [workspace, setWorkspace] = useState(initial);
    const check = useCanvasImageCheck({
      workspace,
      setWorkspace,
      setStatus: (text) => statuses.push(text),
      readLocalImageAsDataUrl: async (path) => {
        reads.push(path);
        return readable(path) ? 'data:image/png;base64,AA==' : null;
      },
    });
    return { workspace, setWorkspace, check };
  });
  return { hook, statuses, reads };
}

describe('the canvas image check', () => {
  it('says so when there is no image module with a source', async () => {
    const { hook, statuses } = setUp(workspaceOf([image('image-1'), { ...image('notes-1'), kind: 'notes', title: '便签' }], []), () => true);
    await act(() => hook.result.current.check.checkCanvasImages());
    expect(hook.result.current.check.imageHealth).toEqual({ checked: 0, missing: [] });
    expect(statuses).toEqual(['画布上还没有图片模块']);
    expect(imageHealthText(hook.result.current.check.imageHealth!)).toBe('画布上还没有图片模块');
  });

  it('counts web and data sources as present without reading them, and lists the unreadable in order', async () => {
    const modules = [
      image('image-1', 'HTTPS://x.test/a.png'),
      image('image-2', '/gone/b.png'),
      image('image-3', 'data:image/png;base64,AA=='),
      image('image-4', '/here/c.png'),
      image('image-5', 'C:\\gone\\d.png'),
      image('image-6'),
    ];
    const { hook, statuses, reads } = setUp(workspaceOf(modules, []), (p) => p.startsWith('/here'));
    await act(() => hook.result.current.check.checkCanvasImages());
    expect(reads).toEqual(['/gone/b.png', '/here/c.png', 'C:\\gone\\d.png']);
    const health = hook.result.current.check.imageHealth!;
    expect(health).toEqual({ checked: 5, missing: [{ id: 'image-2', title: '图 image-2' }, { id: 'image-5', title: '图 image-5' }] });
    expect(statuses).toEqual(['正在体检 5 张图…', '体检完成：2 张图读不到（可一键移除）']);
    expect(imageHealthText(health)).toBe('检查了 5 张图，2 张读不到：图 image-2、图 image-5');
  });

  it('removes the listed modules and their edges once, keeping everything else', async () => {
    const modules = [image('image-1', '/gone/a.png'), image('image-2', '/here/b.png'), image('image-3', '/gone/c.png')];
    const edges = [
      { from: 'image-1', to: 'image-2' },
      { from: 'image-2', to: 'image-3' },
      { from: 'image-2', to: 'editor-1' },
    ];
    const { hook, statuses } = setUp(workspaceOf(modules, edges, '便签'), (p) => p.startsWith('/here'));
    await act(() => hook.result.current.check.checkCanvasImages());
    // One listed module goes before the removal: it is passed over but still counted.
    act(() => hook.result.current.setWorkspace((w) => ({ ...w, modules: w.modules.filter((m) => m.id !== 'image-3') })));
    act(() => hook.result.current.check.removeMissingImages());
    const { workspace, check } = hook.result.current;
    expect(workspace.modules.map((m) => m.id)).toEqual(['image-2']);
    // The model's removal of a module that has already gone still drops the edges that named it.
    expect(workspace.edges).toEqual([{ from: 'image-2', to: 'editor-1' }]);
    expect(workspace.notes).toBe('便签');
    expect(check.imageHealth).toBeNull();
    expect(statuses.at(-1)).toBe('已移除 2 个失效图片模块');
    const before = statuses.length;
    act(() => hook.result.current.check.removeMissingImages());
    expect(statuses.length).toBe(before);
  });

  it('clears empty slots with their edges, and says so when there are none', () => {
    const modules = [image('image-1'), image('image-2', ''), image('image-3', '/a.png')];
    const edges = [
      { from: 'image-1', to: 'image-3' },
      { from: 'image-3', to: 'image-2' },
      { from: 'image-3', to: 'notes-1' },
    ];
    const { hook, statuses } = setUp(workspaceOf(modules, edges), () => true);
    act(() => hook.result.current.check.clearEmptySlots());
    expect(hook.result.current.workspace.modules.map((m) => m.id)).toEqual(['image-3']);
    expect(hook.result.current.workspace.edges).toEqual([{ from: 'image-3', to: 'notes-1' }]);
    expect(statuses).toEqual(['已清掉 2 个空槽']);
    act(() => hook.result.current.check.clearEmptySlots());
    expect(statuses.at(-1)).toBe('没有空槽');
  });

  it('reports an all-present canvas', async () => {
    const { hook, statuses } = setUp(workspaceOf([image('image-1', '/a.png')], []), () => true);
    await act(() => hook.result.current.check.checkCanvasImages());
    expect(statuses.at(-1)).toBe('体检完成：1 张图都在');
    expect(imageHealthText(hook.result.current.check.imageHealth!)).toBe('检查了 1 张图，都在');
  });
});
