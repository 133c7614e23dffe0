// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import type { InspectorTab } from '../../shell/canvasRequests';
import type { usePublishCanvas } from '../../shell/publishCanvas';
import { useTestPublishCanvas } from '../../shell/testing/publishInputs';
import { initialBoardSet } from '../boards/index';
import type { CanvasSelection } from '../board/types';
import { copyLayout, type CanvasFrame, type CanvasModule, type Workspace } from '../model/index';
import { builtinCanvasTemplates, layoutToTemplate } from '../templates/index';
import { CanvasInspector, readPlaceholderCount, type CanvasInspectorProps } from './index';

const note = (id: string, x: number, y: number, extra: Partial<CanvasModule> = {}): CanvasModule => ({
  id,
  kind: 'notes',
  title: id,
  x,
  y,
  w: 200,
  h: 150,
  z: 1,
  ...extra,
});
const frameOf = (id: string, extra: Partial<CanvasFrame> = {}): CanvasFrame => ({ id, title: id, x: 0, y: 0, w: 415, h: 737, ...extra });
const workspaceOf = (parts: Partial<Workspace>): Workspace => ({ modules: [], frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '', ...parts });

let current: Workspace;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
let spies: Record<string, Mock<(...args: any[]) => void>>;

/** The App's part for the inspector: the workspace and the tab; every other callback recorded. */
function Harness({ initial, selection = null, extra = {} }: { initial: Workspace; selection?: CanvasSelection | null; extra?: Partial<CanvasInspectorProps> }) {
  const [workspace, setWorkspace] = useState(initial);
  const [tab, setTab] = useState<InspectorTab>('props');
  current = workspace;
  const props = {
    onFocus: spies.onFocus,
    onCommand: spies.onCommand,
    onNotice: spies.onNotice,
    onClose: spies.onClose,
    onPickImage: spies.onPickImage,
    onEnhanceImage: spies.onEnhanceImage,
    onExportFrame: spies.onExportFrame,
    onExportPanorama: spies.onExportPanorama,
    onBatchPlaceholder: spies.onBatchPlaceholder,
    imageHealth: null,
    onCheckImages: spies.onCheckImages,
    onRemoveMissing: spies.onRemoveMissing,
    onClearEmptySlots: spies.onClearEmptySlots,
    templates: builtinCanvasTemplates,
    onApplyTemplate: spies.onApplyTemplate,
    onSaveTemplate: spies.onSaveTemplate,
    onDeleteTemplate: spies.onDeleteTemplate,
    boards: initialBoardSet(copyLayout(initial)),
    onSwitchBoard: spies.onSwitchBoard,
    onAddBoard: spies.onAddBoard,
    onRenameBoard: spies.onRenameBoard,
    onRemoveBoard: spies.onRemoveBoard,
    ...extra,
  } satisfies Partial<CanvasInspectorProps>;
  return (
    <CanvasInspector
      {...props}
      workspace={workspace}
      selection={selection}
      tab={tab}
      onTab={setTab}
      onChange={(next) => {
        current = next;
        setWorkspace(next);
      }}
    />
  );
}

const title = () => document.querySelector('[data-inspector-title]') as HTMLInputElement;

beforeEach(() => {
  localStorage.clear();
  spies = Object.fromEntries(
    [
      'onFocus',
      'onCommand',
      'onNotice',
      'onClose',
      'onPickImage',
      'onEnhanceImage',
      'onExportFrame',
      'onExportPanorama',
      'onBatchPlaceholder',
      'onCheckImages',
      'onRemoveMissing',
      'onClearEmptySlots',
      'onApplyTemplate',
      'onSaveTemplate',
      'onDeleteTemplate',
      'onSwitchBoard',
      'onAddBoard',
      'onRenameBoard',
      'onRemoveBoard',
    ].map((name) => [name, vi.fn()]),
  );
});
afterEach(cleanup);

describe('title fields', () => {
  it('a module title refuses the 25th unit, never empties and loses white space at its ends', () => {
    render(<Harness initial={workspaceOf({ modules: [note('a', 0, 0, { title: '封' })] })} selection={{ type: 'module', id: 'a' }} />);
    fireEvent.change(title(), { target: { value: '' } });
    expect(title().value).toBe('封');
    fireEvent.change(title(), { target: { value: '封 ' } });
    expect(current.modules[0].title).toBe('封');
    expect(title().value).toBe('封');
    fireEvent.change(title(), { target: { value: '封面 图' } });
    expect(current.modules[0].title).toBe('封面 图');
    const full = '字'.repeat(24);
    fireEvent.change(title(), { target: { value: full } });
    fireEvent.change(title(), { target: { value: `${full}多` } });
    expect(current.modules[0].title).toBe(full);
    expect(title().value).toBe(full);
  });

  it('a frame title stops at 20 units, and a cut keeps a surrogate pair whole', () => {
    render(<Harness initial={workspaceOf({ frames: [frameOf('f')] })} selection={{ type: 'frame', id: 'f' }} />);
    fireEvent.change(title(), { target: { value: `${'一'.repeat(19)}😀尾` } });
    expect(current.frames[0].title).toBe('一'.repeat(19));
  });

  it('a composition reports only its final text, cut once at its end', () => {
    render(<Harness initial={workspaceOf({ modules: [note('a', 0, 0, { title: '字'.repeat(22) })] })} selection={{ type: 'module', id: 'a' }} />);
    const before = current;
    fireEvent.compositionStart(title());
    for (const partial of ['n', 'ni', 'nih', 'niha', 'nihao']) {
      fireEvent.change(title(), { target: { value: `${'字'.repeat(22)}${partial}` } });
      // The open composition is the input method's: shown, neither cut nor stored.
      expect(title().value).toBe(`${'字'.repeat(22)}${partial}`);
    }
    expect(current).toBe(before);
    fireEvent.change(title(), { target: { value: `${'字'.repeat(22)}你好呀` } });
    fireEvent.compositionEnd(title());
    expect(current.modules[0].title).toBe(`${'字'.repeat(22)}你好`);
    const after = current;
    // The engine's late input event of the same text changes nothing more.
    fireEvent.change(title(), { target: { value: `${'字'.repeat(22)}你好呀` } });
    expect(current).toBe(after);
    expect(title().value).toBe(`${'字'.repeat(22)}你好`);
  });
});

describe('count field', () => {
  it.each([
    ['', 1],
    ['0', 1],
    ['-3', 1],
    ['abc', 1],
    ['20', 12],
    ['2.5', 2.5],
    ['7', 7],
  ])('%j reads as %s', (text, count) => {
    expect(readPlaceholderCount(text)).toBe(count);
  });

  it('the frame box and the overview share count and slot name; a new mount starts from 3 and "卖点图"', () => {
    const ws = workspaceOf({ frames: [frameOf('f')] });
    const { rerender, unmount } = render(<Harness initial={ws} selection={{ type: 'frame', id: 'f' }} />);
    const count = () => document.querySelector('[data-placeholder-count]') as HTMLInputElement;
    const slot = () => document.querySelector('[data-placeholder-slot]') as HTMLInputElement;
    fireEvent.change(count(), { target: { value: '20' } });
    expect(count().value).toBe('12');
    fireEvent.change(slot(), { target: { value: '主图' } });
    fireEvent.click(screen.getByText('平铺'));
    expect(spies.onBatchPlaceholder).toHaveBeenLastCalledWith(12, '主图', 'f');
    rerender(<Harness initial={ws} selection={null} />);
    expect(document.querySelector('[data-inspector-overview]')).not.toBeNull();
    expect([count().value, slot().value]).toEqual(['12', '主图']);
    fireEvent.click(screen.getByText('平铺'));
    expect(spies.onBatchPlaceholder).toHaveBeenLastCalledWith(12, '主图', null);
    unmount();
    render(<Harness initial={ws} />);
    expect([count().value, slot().value]).toEqual(['3', '卖点图']);
  });
});

describe('frame section', () => {
  it('grid arrange of 5 notes: one column in a narrow frame, rows running below it, the notice with the count', () => {
    const frames = [frameOf('f', { x: 100, y: 100, w: 300, h: 300 })];
    const sizes = [
      [120, 150],
      [260, 160],
      [200, 120],
      [150, 200],
      [160, 150],
    ];
    const modules = sizes.map(([w, h], i) => note(`n${i}`, 900 - i * 100, 900 + i * 7, { frameId: 'f', w, h, locked: i === 0 }));
    render(<Harness initial={workspaceOf({ frames, modules })} selection={{ type: 'frame', id: 'f' }} />);
    expect(screen.getByText('框内对齐（5 个）')).toBeTruthy();
    fireEvent.click(screen.getByText('网格重排'));
    expect(spies.onNotice).toHaveBeenCalledWith('已把 5 个模块按网格重排');
    const byY = [...current.modules].sort((a, b) => a.y - b.y);
    expect(byY.map((m) => m.x)).toEqual([120, 120, 120, 120, 120]);
    expect(byY.map((m) => m.y)).toEqual([150, 366, 582, 798, 1014]);
    // Ordered by y then x before the move; the locked one moved like the rest.
    expect(byY.map((m) => m.id)).toEqual(['n0', 'n1', 'n2', 'n3', 'n4']);
  });

  it('distributing two members moves nothing; aligning moves a locked one', () => {
    const modules = [note('a', 10, 100, { frameId: 'f' }), note('b', 300, 200, { frameId: 'f', locked: true })];
    render(<Harness initial={workspaceOf({ frames: [frameOf('f')], modules })} selection={{ type: 'frame', id: 'f' }} />);
    const before = current;
    fireEvent.click(screen.getByText('横向均分'));
    fireEvent.click(screen.getByText('纵向均分'));
    expect(current).toBe(before);
    fireEvent.click(screen.getByText('上对齐'));
    expect(current.modules.map((m) => m.y)).toEqual([100, 100]);
    expect(spies.onNotice).not.toHaveBeenCalled();
  });

  it('one member shows no arrange group; removing the frame keeps its modules and edges', () => {
    const modules = [note('a', 10, 100, { frameId: 'f' }), note('b', 900, 0)];
    const edges = [{ from: 'a', to: 'b' }];
    render(<Harness initial={workspaceOf({ frames: [frameOf('f')], modules, edges })} selection={{ type: 'frame', id: 'f' }} />);
    expect(document.querySelector('[data-inspector-arrange]')).toBeNull();
    fireEvent.click(screen.getByText('这一屏长图'));
    expect(spies.onExportFrame).toHaveBeenCalledWith('f', 'png');
    fireEvent.click(screen.getByText('删除画框（模块留下）'));
    expect(current.frames).toEqual([]);
    expect(current.modules[0]).toMatchObject({ x: 10, y: 100 });
    expect(current.modules[0].frameId).toBeUndefined();
    expect(current.edges).toEqual(edges);
    expect(document.querySelector('[data-inspector-overview]')).not.toBeNull();
  });
});

describe('module section', () => {
  it('"还原尺寸" gives a locked image 360 × 260 in place; "放进画框" sets membership without a move', () => {
    const modules = [note("i", 200, 40, { kind: 'image', w: 375, h: 667, locked: true, frameId: 'f' })];
    render(<Harness initial={workspaceOf({ frames: [frameOf('f', { title: '' }), frameOf('g', { title: '第二屏' })], modules })} selection={{ type: 'module', id: 'i' }} />);
    expect(screen.getByText('散落素材')).toBeTruthy();
    fireEvent.click(screen.getByText('还原尺寸'));
    expect(current.modules[0]).toMatchObject({ x: 200, y: 40, w: 360, h: 260, locked: true });
    expect(document.querySelector('[data-inspector-size]')!.textContent).toBe('360 × 260');
    fireEvent.change(document.querySelector('[data-inspector-frame]')!, { target: { value: 'g' } });
    expect(current.modules[0]).toMatchObject({ frameId: "g", x: 200 });
    fireEvent.change(document.querySelector('[data-inspector-frame]')!, { target: { value: '' } });
    expect(current.modules[0].frameId).toBeUndefined();
    fireEvent.click(screen.getByText('换图'));
    expect(spies.onPickImage).toHaveBeenCalledWith(current.modules[0]);
  });

  it('deleting the module takes its edges, asks nothing, says nothing, and the overview shows', () => {
    const modules = [note('a', 0, 0), note('b', 300, 0)];
    render(<Harness initial={workspaceOf({ modules, edges: [{ from: 'a', to: 'b' }] })} selection={{ type: 'module', id: 'a' }} />);
    expect(screen.queryByText('换图')).toBeNull();
    fireEvent.click(screen.getByText('删除这个模块'));
    expect(current.modules.map((m) => m.id)).toEqual(['b']);
    expect(current.edges).toEqual([]);
    expect(spies.onNotice).not.toHaveBeenCalled();
    expect(document.querySelector('[data-inspector-overview]')).not.toBeNull();
  });
});

describe('overview', () => {
  it('counts modules, frames, images with empty slots and the notes in code units', () => {
    const modules = [note('a', 0, 0, { kind: 'image', src: '/p.png' }), note('b', 0, 0, { kind: 'image', src: '' }), note('c', 0, 0)];
    render(<Harness initial={workspaceOf({ modules, frames: [frameOf('f')], notes: '  😀a \n' })} />);
    const row = (label: string) => screen.getByText(label).parentElement!.textContent;
    expect(row('模块')).toBe('模块3 个');
    expect(row('图片')).toBe('图片2 个 · 空槽 1');
    expect(row('便签字数')).toBe('便签字数3');
    fireEvent.click(screen.getByText('新建画框'));
    expect(spies.onCommand).toHaveBeenCalledWith('new-frame');
  });

  it.each([
    [{ checked: 0, missing: [] }, '画布上还没有图片模块'],
    [{ checked: 3, missing: [] }, '检查了 3 张图，都在'],
    [{ checked: 3, missing: [{ id: 'a', title: '甲' }, { id: 'b', title: '乙' }] }, '检查了 3 张，2 张读不到：甲、乙 移除失效模块'],
  ])('the image check line for %j', (imageHealth, text) => {
    render(<Harness initial={workspaceOf({})} extra={{ imageHealth }} />);
    expect(screen.getByText('清空空槽').closest('div')!.parentElement!.textContent).toContain(text);
  });
});

describe('templates tab', () => {
  it('"删" only on the writer\'s own templates; a blank name saves "我的版式" and empties the field', () => {
    const own = layoutToTemplate(copyLayout(workspaceOf({ modules: [note('a', 0, 0)] })), '客户', 'tpl-user-1');
    render(<Harness initial={workspaceOf({})} extra={{ templates: [...builtinCanvasTemplates, own] }} />);
    fireEvent.click(screen.getByText('版式'));
    expect(screen.getAllByText('删')).toHaveLength(1);
    fireEvent.click(within(document.querySelector('[data-template-id="tpl-user-1"]') as HTMLElement).getByText('删'));
    expect(spies.onDeleteTemplate).toHaveBeenCalledWith('tpl-user-1');
    const field = document.querySelector('[data-template-name]') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.click(screen.getByText('保存'));
    expect(spies.onSaveTemplate).toHaveBeenLastCalledWith('我的版式');
    expect(field.value).toBe('');
    fireEvent.change(field, { target: { value: '一二三四五六七八九十一二三四五六七' } });
    expect(field.value).toHaveLength(16);
    // The draft is the inspector's: a tab change keeps it.
    fireEvent.click(screen.getByText('画板'));
    fireEvent.click(screen.getByText('版式'));
    expect((document.querySelector('[data-template-name]') as HTMLInputElement).value).toHaveLength(16);
  });
});

describe('boards tab through the App\'s wiring', () => {
  let canvas: ReturnType<typeof usePublishCanvas>;
  function AppLike({ open = true }: { open?: boolean }) {
    canvas = useTestPublishCanvas().canvas;
    return <>{open && canvas.inspector}</>;
  }
  const names = () => [...document.querySelectorAll('[data-board-id]')].map((row) => row.querySelector('[data-board-name]')?.textContent ?? '');

  // The inspector's script loads at its first draw (its first load in a run transforms its modules: seconds).
  async function twoBoards() {
    const view = render(<AppLike />);
    fireEvent.click(await screen.findByText('画板', {}, { timeout: 20_000 }));
    fireEvent.click(screen.getByText('新建'));
    expect(names()).toEqual(['主画布', '画板 2当前']);
    return view;
  }

  it('a double-click on an inactive board switches with its first click, then opens the field', async () => {
    await twoBoards();
    const first = () => document.querySelector('[data-board-id="board-1"] [data-board-name]') as HTMLElement;
    fireEvent.click(first());
    fireEvent.click(first());
    fireEvent.doubleClick(first());
    expect(document.querySelector('[data-board-id="board-1"]')!.getAttribute('data-board-active')).toBe('true');
    const field = document.querySelector('[data-board-rename]') as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe('主画布');
  });

  it.each([
    ['Escape', (field: HTMLInputElement) => fireEvent.keyDown(field, { key: 'Escape' })],
    ['a blank name', (field: HTMLInputElement) => (fireEvent.change(field, { target: { value: '   ' } }), fireEvent.keyDown(field, { key: 'Enter' }))],
  ])('%s keeps the name', async (_case, act) => {
    await twoBoards();
    fireEvent.doubleClick(document.querySelector('[data-board-id="board-1"] [data-board-name]')!);
    act(document.querySelector('[data-board-rename]') as HTMLInputElement);
    expect(document.querySelector('[data-board-rename]')).toBeNull();
    expect(names()[0]).toBe('主画布');
  });

  it('a 20-unit name is cut to 16 by the command; closing the panel while renaming keeps the typed name', async () => {
    const { rerender } = await twoBoards();
    fireEvent.doubleClick(document.querySelector('[data-board-id="board-2"] [data-board-name]')!);
    fireEvent.change(document.querySelector('[data-board-rename]')!, { target: { value: '一二三四五六七八九十一二三四五六七八九十' } });
    fireEvent.blur(document.querySelector('[data-board-rename]')!);
    expect(names()[1]).toBe('一二三四五六七八九十一二三四五六当前');
    fireEvent.doubleClick(document.querySelector('[data-board-id="board-1"] [data-board-name]')!);
    fireEvent.change(document.querySelector('[data-board-rename]')!, { target: { value: '草稿' } });
    act(() => rerender(<AppLike open={false} />));
    act(() => rerender(<AppLike />));
    fireEvent.click(screen.getByText('画板'));
    expect(names()[0]).toBe('草稿');
  });

  it('with one board there is no "×"', () => {
    render(<AppLike />);
    fireEvent.click(screen.getByText('画板'));
    expect(screen.queryByTitle('删除这块画板')).toBeNull();
    fireEvent.click(screen.getByText('新建'));
    expect(screen.getAllByTitle('删除这块画板')).toHaveLength(2);
  });
});
