// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { CanvasFocusRequest } from '../../shell/canvasRequests';
import { initialBoardSet, type CanvasBoardSet } from '../boards/index';
import { copyLayout, defaultWorkspace, type CanvasFrame, type CanvasModule, type Workspace } from '../model/index';
import { layoutToTemplate, type CanvasTemplate } from '../templates/index';
import { useCanvasTemplateCommands } from './index';

interface Start {
  workspace?: Workspace;
  boards?: CanvasBoardSet;
  templates?: CanvasTemplate[];
  answer?: boolean | 'reject';
  window?: { w: number; h: number };
}

const frame = (id: string, x: number, y: number, w = 415, h = 737, extra: Partial<CanvasFrame> = {}): CanvasFrame => ({
  id,
  title: id,
  x,
  y,
  w,
  h,
  ...extra,
});
const note = (id: string, extra: Partial<CanvasModule> = {}): CanvasModule => ({
  id,
  kind: 'notes',
  title: id,
  x: 0,
  y: 0,
  w: 240,
  h: 120,
  z: 1,
  ...extra,
});
const workspaceWith = (modules: CanvasModule[], frames: CanvasFrame[] = [], notes = '我的便签'): Workspace => ({
  modules,
  frames,
  edges: [],
  view: { x: 0, y: 0, scale: 1 },
  notes,
});

/** The App's side: the persistence's state, the request counter and the status line. */
function mount(start: Start = {}) {
  const statuses: string[] = [];
  const focuses: CanvasFocusRequest[] = [];
  const questions: string[] = [];
  const confirm = vi.fn(async (message: string) => {
    questions.push(message);
    if (start.answer === 'reject') throw new Error('dialog failed');
    return start.answer ?? true;
  });
  const hook = renderHook(() => {
    const initial = start.workspace ?? defaultWorkspace();
    const [workspace, setWorkspace] = useState(initial);
    const [boards, setBoards] = useState(() => start.boards ?? initialBoardSet(copyLayout(initial)));
    const [customTemplates, setCustomTemplates] = useState(start.templates ?? []);
    const canvasNonce = useRef(4);
    const commands = useCanvasTemplateCommands({
      workspace,
      setWorkspace,
      boards,
      setBoards,
      customTemplates,
      setCustomTemplates,
      setStatus: (text) => void statuses.push(text),
      setCanvasFocus: (request) => void focuses.push(request),
      canvasNonce,
      confirm,
      windowSize: () => start.window ?? { w: 1280, h: 880 },
      now: () => 1_700_000_000_000,
    });
    return { commands, workspace, boards, customTemplates, nonce: canvasNonce.current };
  });
  const state = () => hook.result.current;
  const run = async (command: (c: ReturnType<typeof state>['commands']) => unknown) => {
    await act(async () => {
      await command(state().commands);
    });
  };
  return { state, run, statuses, focuses, questions, confirm };
}

describe('applyTemplate', () => {
  it('asks when modules exist, then lays the template out and focuses its first frame', async () => {
    const t = mount({ workspace: { ...defaultWorkspace(), notes: '保留的便签', view: { x: 500, y: 500, scale: 0.5 } } });
    await t.run((c) => c.applyTemplate('tpl-recruit'));
    expect(t.questions).toEqual(['套用「招募贴 · 竖版」会替换当前画布布局（正文和便签内容不受影响），继续？']);
    const { workspace } = t.state();
    expect(workspace.frames.map((f) => f.id)).toEqual(['tpl-recruit-f1']);
    expect(workspace.modules.map((m) => m.id)).toEqual(['tpl-recruit-m1', 'tpl-recruit-m2', 'tpl-recruit-m3']);
    expect(workspace.edges).toEqual([]);
    expect(workspace.view).toEqual({ x: 40, y: 24, scale: 1 });
    expect(workspace.notes).toBe('保留的便签');
    expect(t.statuses).toEqual(['已套用「招募贴 · 竖版」，点槽位里的按钮换图']);
    expect(t.focuses).toEqual([{ type: 'frame', id: 'tpl-recruit-f1', nonce: 5 }]);
    expect(t.state().nonce).toBe(5);
  });

  it('replaces a canvas of frames only without asking', async () => {
    const t = mount({ workspace: workspaceWith([], [frame('frame-1', 0, 0)]) });
    await t.run((c) => c.applyTemplate('tpl-product'));
    expect(t.confirm).not.toHaveBeenCalled();
    expect(t.state().workspace.frames.map((f) => f.id)).toEqual(['tpl-product-f1', 'tpl-product-f2']);
  });

  it('focuses the first module of a template without frames', async () => {
    const t = mount({ workspace: workspaceWith([]) });
    await t.run((c) => c.applyTemplate('tpl-workbench'));
    expect(t.focuses).toEqual([{ type: 'module', id: 'tpl-workbench-m1', nonce: 5 }]);
  });

  it.each([
    ['a cancel', false],
    ['a failed dialog', 'reject' as const],
  ])('changes nothing and says nothing on %s', async (_, answer) => {
    const t = mount({ answer });
    const before = t.state().workspace;
    await t.run((c) => c.applyTemplate('tpl-multi'));
    expect(t.state().workspace).toBe(before);
    expect(t.statuses).toEqual([]);
    expect(t.focuses).toEqual([]);
  });

  it('says so for a template that is gone', async () => {
    const t = mount();
    const before = t.state().workspace;
    await t.run((c) => c.applyTemplate('tpl-user-gone'));
    expect(t.statuses).toEqual(['这套模板已经不在了']);
    expect(t.state().workspace).toBe(before);
    expect(t.confirm).not.toHaveBeenCalled();
  });

  it('applies a user template after the built-ins', async () => {
    const mine = layoutToTemplate(workspaceWith([note('n', { x: 10, y: 10 })]), '我的', 'tpl-user-1');
    const t = mount({ templates: [mine], workspace: workspaceWith([]) });
    expect(t.state().commands.allTemplates.map((tpl) => tpl.id)).toEqual(['tpl-recruit', 'tpl-product', 'tpl-multi', 'tpl-workbench', 'tpl-user-1']);
    await t.run((c) => c.applyTemplate('tpl-user-1'));
    expect(t.state().workspace.modules).toEqual([{ id: 'tpl-user-1-m1', kind: 'notes', title: 'n', x: 0, y: 0, w: 240, h: 120, z: 1 }]);
  });
});

describe('saveTemplate and deleteTemplate', () => {
  const twelve = Array.from({ length: 12 }, (_, i) => layoutToTemplate(workspaceWith([note(`n${i}`)]), `t${i}`, `tpl-user-${i}`));

  it('puts the new template first and drops the oldest beyond 12', async () => {
    const t = mount({ templates: twelve });
    await t.run((c) => c.saveTemplate('  新版式  '));
    const ids = t.state().customTemplates.map((tpl) => tpl.id);
    expect(ids).toHaveLength(12);
    expect(ids[0]).toBe(`tpl-user-${(1_700_000_000_000).toString(36)}`);
    expect(ids).not.toContain('tpl-user-11');
    expect(t.statuses).toEqual(['已把当前布局存成模板「新版式」']);
  });

  it('stores nothing for a canvas of frames only', async () => {
    const t = mount({ workspace: workspaceWith([], [frame('frame-1', 0, 0)]), templates: twelve });
    const before = t.state().customTemplates;
    await t.run((c) => c.saveTemplate('x'));
    expect(t.state().customTemplates).toBe(before);
    expect(t.statuses).toEqual(['画布是空的，没什么可存成模板']);
  });

  it('deletes without asking and says so also when nothing matched', async () => {
    const t = mount({ templates: twelve });
    await t.run((c) => c.deleteTemplate('tpl-user-3'));
    await t.run((c) => c.deleteTemplate('tpl-recruit'));
    expect(t.state().customTemplates.map((tpl) => tpl.id)).not.toContain('tpl-user-3');
    expect(t.state().customTemplates).toHaveLength(11);
    expect(t.statuses).toEqual(['模板已删除', '模板已删除']);
    expect(t.confirm).not.toHaveBeenCalled();
  });
});

describe('board commands', () => {
  function twoBoards() {
    const live = workspaceWith([note('on-one')], [], '共用便签');
    const boards: CanvasBoardSet = {
      activeId: 'board-1',
      boards: [
        { id: 'board-1', name: '主画布', layout: { modules: [], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 } }, updatedAt: 1 },
        { id: 'board-2', name: '第二块', layout: { ...copyLayout(workspaceWith([note('on-two')])), view: { x: 7, y: 8, scale: 2 } }, updatedAt: 1 },
      ],
    };
    return mount({ workspace: live, boards });
  }

  it('switching keeps the live layout in the board left and shows the target with its own camera', async () => {
    const t = twoBoards();
    await t.run((c) => c.switchCanvasBoard('board-2'));
    const { workspace, boards } = t.state();
    expect(boards.activeId).toBe('board-2');
    expect(boards.boards[0].layout.modules.map((m) => m.id)).toEqual(['on-one']);
    expect(boards.boards[0].updatedAt).toBe(1_700_000_000_000);
    expect(workspace.modules.map((m) => m.id)).toEqual(['on-two']);
    expect(workspace.view).toEqual({ x: 7, y: 8, scale: 2 });
    expect(workspace.notes).toBe('共用便签');
    expect(workspace.modules).not.toBe(boards.boards[1].layout.modules);
    expect(t.statuses).toEqual(['已切到画板「第二块」']);
    expect(t.focuses).toEqual([]);
  });

  it('switching to the active board does nothing; to a gone one says so', async () => {
    const t = twoBoards();
    const before = t.state();
    await t.run((c) => c.switchCanvasBoard('board-1'));
    expect(t.state().boards).toBe(before.boards);
    expect(t.statuses).toEqual([]);
    await t.run((c) => c.switchCanvasBoard('board-9'));
    expect(t.state().boards).toBe(before.boards);
    expect(t.state().workspace).toBe(before.workspace);
    expect(t.statuses).toEqual(['那块画板已经不在了']);
  });

  it('adding refreshes the active board and shows an empty board', async () => {
    const t = twoBoards();
    await t.run((c) => c.addCanvasBoard());
    const { workspace, boards } = t.state();
    expect(boards.boards.map((b) => [b.id, b.name])).toEqual([
      ['board-1', '主画布'],
      ['board-2', '第二块'],
      ['board-3', '画板 3'],
    ]);
    expect(boards.activeId).toBe('board-3');
    expect(boards.boards[0].layout.modules.map((m) => m.id)).toEqual(['on-one']);
    expect(workspace).toEqual({ modules: [], frames: [], edges: [], view: { x: 40, y: 24, scale: 1 }, notes: '共用便签' });
    expect(t.statuses).toEqual(['已新建画板「画板 3」（空白板）']);
  });

  it('a ninth board is refused and nothing changes, the refresh included', async () => {
    const boards: CanvasBoardSet = {
      activeId: 'board-1',
      boards: Array.from({ length: 8 }, (_, i) => ({ id: `board-${i + 1}`, name: `b${i}`, layout: copyLayout(workspaceWith([])), updatedAt: 0 })),
    };
    const t = mount({ boards });
    const before = t.state();
    await t.run((c) => c.addCanvasBoard());
    expect(t.state().boards).toBe(before.boards);
    expect(t.state().workspace).toBe(before.workspace);
    expect(t.statuses).toEqual(['最多 8 块画板，先删一块再用']);
  });

  it('renaming stores a refreshed set even when the name is refused', async () => {
    const t = twoBoards();
    const before = t.state().boards;
    await t.run((c) => c.renameCanvasBoard('board-2', '   '));
    const after = t.state().boards;
    expect(after).not.toBe(before);
    expect(after.boards.map((b) => b.name)).toEqual(['主画布', '第二块']);
    expect(after.boards[0].layout.modules.map((m) => m.id)).toEqual(['on-one']);
    await t.run((c) => c.renameCanvasBoard('board-2', '  封面组  '));
    expect(t.state().boards.boards[1].name).toBe('封面组');
    expect(t.statuses).toEqual([]);
  });

  it('removing the active board with content asks, then shows the board before it', async () => {
    const t = twoBoards();
    await t.run((c) => c.switchCanvasBoard('board-2'));
    await t.run((c) => c.removeCanvasBoard('board-2'));
    expect(t.questions).toEqual(['删除画板「第二块」？上面的排版和图片会一起删掉。']);
    const { workspace, boards } = t.state();
    expect(boards.boards.map((b) => b.id)).toEqual(['board-1']);
    expect(workspace.modules.map((m) => m.id)).toEqual(['on-one']);
    expect(workspace.notes).toBe('共用便签');
    expect(t.statuses.at(-1)).toBe('画板已删除（内容随板一起删掉了）');
  });

  it('asks for a board added empty once the live canvas has content on it', async () => {
    const t = twoBoards();
    await t.run((c) => c.addCanvasBoard());
    expect(t.state().boards.boards[2].layout.modules).toEqual([]);
    await t.run((c) => c.batchPlaceholder(1, '图', null));
    await t.run((c) => c.removeCanvasBoard('board-3'));
    expect(t.questions).toEqual(['删除画板「画板 3」？上面的排版和图片会一起删掉。']);
    expect(t.state().boards.boards.map((b) => b.id)).toEqual(['board-1', 'board-2']);
  });

  it('removes an empty board without asking and keeps the canvas when it was inactive', async () => {
    const t = mount({ workspace: workspaceWith([note('live')]) });
    await t.run((c) => c.addCanvasBoard());
    await t.run((c) => c.switchCanvasBoard('board-1'));
    const shown = t.state().workspace;
    await t.run((c) => c.removeCanvasBoard('board-2'));
    expect(t.confirm).not.toHaveBeenCalled();
    expect(t.state().boards.boards.map((b) => b.id)).toEqual(['board-1']);
    expect(t.state().workspace.modules).toEqual(shown.modules);
  });

  it('a cancelled removal changes nothing', async () => {
    const t = mount({ workspace: workspaceWith([note('live')]), answer: false });
    await t.run((c) => c.addCanvasBoard());
    await t.run((c) => c.switchCanvasBoard('board-1'));
    const before = t.state();
    await t.run((c) => c.removeCanvasBoard('board-1'));
    expect(t.state().boards).toBe(before.boards);
    expect(t.state().workspace).toBe(before.workspace);
  });

  it('the last board cannot be removed', async () => {
    const t = mount({ workspace: workspaceWith([]) });
    await t.run((c) => c.removeCanvasBoard('board-1'));
    expect(t.statuses).toEqual(['最后一块画板不能删']);
    expect(t.state().boards.boards).toHaveLength(1);
  });
});

describe('batchPlaceholder', () => {
  const inFrame = (count: number, w = 415, h = 737, extra: Partial<CanvasFrame> = {}) => {
    const t = mount({ workspace: workspaceWith([{ ...note('image-4'), kind: 'image' }], [frame('frame-1', 0, 0, w, h, extra)]) });
    return { t, place: (name = '卖点图') => t.run((c) => c.batchPlaceholder(count, name, 'frame-1')) };
  };
  const cells = (modules: CanvasModule[]) => modules.slice(1).map((m) => [m.x, m.y, m.w, m.h]);

  it('fills a 415 × 737 frame with three 375 × 211 cells in one column', async () => {
    const { t, place } = inFrame(3);
    await place('  卖点图  ');
    expect(cells(t.state().workspace.modules)).toEqual([
      [20, 50, 375, 211],
      [20, 277, 375, 211],
      [20, 504, 375, 211],
    ]);
    expect(t.state().workspace.modules.slice(1)).toEqual([
      { id: 'image-5', kind: 'image', title: '卖点图 1', x: 20, y: 50, w: 375, h: 211, z: 1, src: '', alt: '', frameId: 'frame-1' },
      { id: 'image-6', kind: 'image', title: '卖点图 2', x: 20, y: 277, w: 375, h: 211, z: 1, src: '', alt: '', frameId: 'frame-1' },
      { id: 'image-7', kind: 'image', title: '卖点图 3', x: 20, y: 504, w: 375, h: 211, z: 1, src: '', alt: '', frameId: 'frame-1' },
    ]);
    expect(t.statuses).toEqual(['已铺 3 个图片占位（点空槽换图）']);
  });

  it('lets twelve cells of 120 run past the frame, unclamped', async () => {
    const { t, place } = inFrame(12);
    await place();
    const laid = cells(t.state().workspace.modules);
    expect(laid).toHaveLength(12);
    expect(laid[0]).toEqual([20, 50, 375, 120]);
    expect(laid[11]).toEqual([20, 1546, 375, 120]);
  });

  it('counts rows from the count as given and names blank slots "占位 n"', async () => {
    const { t, place } = inFrame(2.5);
    await place('   ');
    const laid = t.state().workspace.modules.slice(1);
    expect(laid.map((m) => [m.title, m.y, m.h])).toEqual([
      ['占位 1', 50, 211],
      ['占位 2', 277, 211],
    ]);
  });

  it('uses a collapsed frame at its full height and joins the placeholders to it', async () => {
    const { t, place } = inFrame(1, 415, 737, { collapsed: true });
    await place();
    expect(t.state().workspace.modules[1]).toMatchObject({ h: 667, frameId: 'frame-1' });
  });

  it('centres the 800 × 620 area on what the board shows when there is no frame', async () => {
    // Window 1280 × 880: the board's middle is the screen point (640, 400); at this camera that is world (500, 300).
    const t = mount({ workspace: { ...workspaceWith([]), view: { x: 140, y: 100, scale: 1 } }, window: { w: 1280, h: 880 } });
    await t.run((c) => c.batchPlaceholder(3, 'p', 'frame-gone'));
    expect(t.state().workspace.modules.map((m) => [m.x, m.y, m.w, m.h, m.frameId])).toEqual([
      [100, -10, 375, 302, undefined],
      [491, -10, 375, 302, undefined],
      [100, 308, 375, 302, undefined],
    ]);
  });

  it('follows the zoom for the frameless area', async () => {
    // Scale 0.5: the screen point (640, 400) is world ((640 − 40) / 0.5, (400 − 0) / 0.5) = (1200, 800).
    const t = mount({ workspace: { ...workspaceWith([]), view: { x: 40, y: 0, scale: 0.5 } }, window: { w: 1280, h: 880 } });
    await t.run((c) => c.batchPlaceholder(1, 'p', null));
    expect(t.state().workspace.modules.map((m) => [m.x, m.y])).toEqual([[800, 490]]);
  });
});
