// @vitest-environment jsdom
// The palette's search, ranking and grouping, the component's cursor and
// keys, and the publish mode's command list against its table.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createBoard, type CanvasBoardSet } from '../boards/index';
import type { CanvasLayout } from '../model/index';
import { builtinCanvasTemplates, type CanvasTemplate } from '../templates/index';
import { buildCanvasPaletteCommands, type CanvasPaletteInput } from './canvasPaletteCommands';
import { CommandPalette } from './CommandPalette';
import { groupPaletteCommands, matchesPaletteQuery, paletteSearchText, rankPaletteCommands, type PaletteCommand } from './palette';

afterEach(cleanup);

function cmd(id: string, title: string, fields: Partial<PaletteCommand> = {}): PaletteCommand {
  return { id, title, group: 'g', run: () => {}, ...fields };
}

describe('search', () => {
  const png = cmd('png', '导出整篇长图', { aliases: ['图片', 'png'], hint: 'Hint', keys: ['K'], group: '导出组' });

  it('the search text is title, hint and aliases, lower-cased', () => {
    expect(paletteSearchText(png)).toBe('导出整篇长图 hint 图片 png');
    expect(paletteSearchText(cmd('a', 'Ab'))).toBe('ab ');
  });

  it.each([
    ['', true],
    ['   ', true],
    ['\u3000\u3000', true],
    ['\u00a0', true],
    ['PNG', true],
    ['ＰＮＧ', false],
    ['png 长图', true],
    ['长图\u3000png', true],
    ['长图\u00a0png', true],
    ['png 视频', false],
    ['hint', true],
    // Id, group and keys are not searched.
    ['导出组', false],
    ['k', false],
  ])('%j matches: %s', (query, expected) => {
    expect(matchesPaletteQuery(png, query)).toBe(expected);
  });

  it('full-width capitals fold to their small letters', () => {
    expect(matchesPaletteQuery(cmd('w', 'ｐｎｇ 图'), 'ＰＮＧ')).toBe(true);
  });

  it('ranks title starts, then title contains, then other matches, each in list order', () => {
    const list = [
      cmd('alias', '长图', { aliases: ['导出 pdf'] }),
      cmd('inside', '马上导出 PDF'),
      cmd('start', '导出 PDF'),
      cmd('split', 'PDF 的导出'),
      cmd('start2', '导出 pdf 文件'),
      cmd('none', '缩放'),
    ];
    expect(rankPaletteCommands(list, ' 导出 PDF ').map((c) => c.id)).toEqual(['start', 'start2', 'inside', 'alias', 'split']);
    expect(rankPaletteCommands(list, '  ').map((c) => c.id)).toEqual(list.map((c) => c.id));
  });

  it('groups stand in the order of their first command', () => {
    const a = cmd('a', 'A', { group: 'x' });
    const b = cmd('b', 'B', { group: 'y' });
    const c = cmd('c', 'C', { group: 'x' });
    expect(groupPaletteCommands([a, b, c])).toEqual([
      { name: 'x', items: [a, c] },
      { name: 'y', items: [b] },
    ]);
  });
});

function rowIds() {
  return [...document.querySelectorAll('[data-palette-id]')].map((row) => row.getAttribute('data-palette-id'));
}
function cursorId() {
  return document.querySelector('[data-cursor="true"]')?.getAttribute('data-palette-id') ?? null;
}
const panel = () => screen.getByRole('dialog');
const key = (name: string) => fireEvent.keyDown(panel(), { key: name });

describe('CommandPalette', () => {
  it('the cursor follows the display order, not the ranked list, and Enter runs that row', () => {
    const ran: string[] = [];
    const run = (id: string) => () => ran.push(id);
    const list = [cmd('a', '导出 a', { group: 'x', run: run('a') }), cmd('b', '导出 b', { group: 'y', run: run('b') }), cmd('c', '导出 c', { group: 'x', run: run('c') })];
    const onClose = vi.fn();
    render(<CommandPalette open commands={list} onClose={onClose} />);
    expect(rowIds()).toEqual(['a', 'c', 'b']);
    key('ArrowDown');
    expect(cursorId()).toBe('c');
    key('Enter');
    expect(ran).toEqual(['c']);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('wraps at both ends, follows the pointer, and typing brings it back to the first row', () => {
    render(<CommandPalette open commands={[cmd('a', 'A'), cmd('b', 'B'), cmd('c', 'C')]} onClose={() => {}} />);
    expect(cursorId()).toBe('a');
    key('ArrowUp');
    expect(cursorId()).toBe('c');
    key('ArrowDown');
    expect(cursorId()).toBe('a');
    fireEvent.mouseEnter(document.querySelector('[data-palette-id="b"]')!);
    expect(cursorId()).toBe('b');
    fireEvent.change(screen.getByLabelText('搜命令'), { target: { value: ' ' } });
    expect(cursorId()).toBe('a');
    expect(screen.getByTestId('palette-count').textContent).toBe('3 条');
  });

  it('a shorter list pulls the cursor onto its last row', () => {
    const list = [cmd('a', 'A'), cmd('b', 'B'), cmd('c', 'C')];
    const view = render(<CommandPalette open commands={list} onClose={() => {}} />);
    key('ArrowUp');
    view.rerender(<CommandPalette open commands={list.slice(0, 2)} onClose={() => {}} />);
    expect(cursorId()).toBe('b');
    view.rerender(<CommandPalette open commands={[]} onClose={() => {}} />);
    key('ArrowDown');
    key('ArrowUp');
    expect(cursorId()).toBeNull();
  });

  it('with nothing matching it says so, counts 0 and Enter does nothing', () => {
    const run = vi.fn();
    const onClose = vi.fn();
    render(<CommandPalette open commands={[cmd('a', 'A', { run })]} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText('搜命令'), { target: { value: '  zz ' } });
    expect(screen.getByTestId('palette-list').textContent).toBe('没有匹配「  zz 」的命令');
    expect(screen.getByTestId('palette-count').textContent).toBe('0 条');
    key('ArrowDown');
    key('Enter');
    expect(run).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('Escape and a press on the backdrop close it; a press on the panel does not; its keys stay with it', () => {
    const onClose = vi.fn();
    const windowKeys = vi.fn();
    window.addEventListener('keydown', windowKeys);
    try {
      render(<CommandPalette open commands={[cmd('a', 'A')]} onClose={onClose} />);
      fireEvent.mouseDown(panel());
      expect(onClose).not.toHaveBeenCalled();
      fireEvent.mouseDown(screen.getByTestId('command-palette'));
      for (const name of ['Escape', 'ArrowDown', 'ArrowUp']) fireEvent.keyDown(screen.getByLabelText('搜命令'), { key: name });
      expect(onClose).toHaveBeenCalledTimes(2);
      expect(windowKeys).not.toHaveBeenCalled();
      fireEvent.keyDown(screen.getByLabelText('搜命令'), { key: 'a' });
      expect(windowKeys).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', windowKeys);
    }
  });

  it('the search box takes the focus on a 0 ms timer', () => {
    vi.useFakeTimers();
    try {
      render(<CommandPalette open commands={[]} onClose={() => {}} />);
      const box = screen.getByLabelText('搜命令');
      expect(document.activeElement).not.toBe(box);
      act(() => vi.advanceTimersByTime(0));
      expect(document.activeElement).toBe(box);
    } finally {
      vi.useRealTimers();
    }
  });

  // The App's state: a command that opens the palette leaves it open with what was typed.
  function Host({ commands }: { commands: (setOpen: (open: boolean) => void) => PaletteCommand[] }) {
    const [open, setOpen] = useState(true);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          open
        </button>
        <CommandPalette open={open} commands={commands(setOpen)} onClose={() => setOpen(false)} />
      </>
    );
  }

  it('its own command leaves it open with query and highlight; reopening starts empty on the first row', () => {
    render(<Host commands={(setOpen) => [cmd('x', '命令面板 x'), cmd('self', '命令面板', { run: () => setOpen(true) }), cmd('other', '命令 other')]} />);
    fireEvent.change(screen.getByLabelText('搜命令'), { target: { value: '命令' } });
    key('ArrowDown');
    key('Enter');
    expect(screen.getByLabelText('搜命令')).toHaveProperty('value', '命令');
    expect(cursorId()).toBe('self');
    fireEvent.click(document.querySelector('[data-palette-id="other"]')!);
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByText('open'));
    expect(screen.getByLabelText('搜命令')).toHaveProperty('value', '');
    expect(cursorId()).toBe('x');
  });
});

function layout(moduleCount: number): CanvasLayout {
  const modules = Array.from({ length: moduleCount }, (_, i) => ({ id: `note-${i + 1}`, kind: 'note', title: 'n', x: 0, y: 0, w: 10, h: 10, z: i }));
  return { modules, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 } } as unknown as CanvasLayout;
}

function input(fields: Partial<CanvasPaletteInput> = {}): CanvasPaletteInput {
  const boards: CanvasBoardSet = { activeId: 'board-1', boards: [createBoard('board-1', '主画布', layout(2), 0)] };
  return {
    runCanvasCommand: vi.fn(),
    setPaletteOpen: vi.fn(),
    customTemplates: [],
    applyTemplate: vi.fn(),
    boards,
    addCanvasBoard: vi.fn(),
    switchCanvasBoard: vi.fn(),
    isMarkdownDelivery: false,
    handleCopyCanvas: vi.fn(),
    handleExport: vi.fn(),
    exportPanorama: vi.fn(),
    canvasSelection: null,
    exportFrame: vi.fn(),
    setAiPanelOpen: vi.fn(),
    setDetailOpen: vi.fn(),
    theme: { resolved: 'light', setTheme: vi.fn() },
    setShellMode: vi.fn(),
    ...fields,
  };
}

const head = ['view-fit', 'view-in', 'view-out', 'view-100', 'canvas-new-frame', 'canvas-index', 'canvas-versions', 'canvas-version-save', 'canvas-present', 'canvas-palette'];
const builtinRows = ['tpl-tpl-recruit', 'tpl-tpl-product', 'tpl-tpl-multi', 'tpl-tpl-workbench'];
const exports = ['export-copy', 'export-html', 'export-png', 'export-pdf', 'panorama-html', 'panorama-png'];
const tail = ['open-ai', 'detail-generate', 'theme-toggle', 'mode-assistant', 'mode-writing', 'mode-publish'];

describe('buildCanvasPaletteCommands', () => {
  it.each([
    ['nothing selected', null, []],
    ['a module selected', { type: 'module' as const, id: 'note-1' }, []],
    ['a frame selected', { type: 'frame' as const, id: 'frame-2' }, ['frame-html', 'frame-png']],
  ])('ids in order with %s', (_, canvasSelection, frameRows) => {
    const list = buildCanvasPaletteCommands(input({ canvasSelection }));
    expect(list.map((c) => c.id)).toEqual([...head, ...builtinRows, 'board-new', 'board-board-1', ...exports, ...frameRows, ...tail]);
    expect(new Set(list.map((c) => c.id)).size).toBe(list.length);
  });

  it('each row calls its operation', () => {
    const i = input({ canvasSelection: { type: 'frame', id: 'frame-2' } });
    const byId = new Map(buildCanvasPaletteCommands(i).map((c) => [c.id, c]));
    for (const c of byId.values()) c.run();
    expect(vi.mocked(i.runCanvasCommand).mock.calls.map((c) => c[0])).toEqual([
      'fit', 'zoom-in', 'zoom-out', 'zoom-100', 'new-frame', 'toggle-index', 'toggle-versions', 'version-save', 'present',
    ]);
    expect(i.setPaletteOpen).toHaveBeenCalledWith(true);
    expect(vi.mocked(i.applyTemplate).mock.calls.map((c) => c[0])).toEqual(builtinCanvasTemplates.map((t) => t.id));
    expect(i.addCanvasBoard).toHaveBeenCalledTimes(1);
    expect(i.switchCanvasBoard).toHaveBeenCalledWith('board-1');
    expect(i.handleCopyCanvas).toHaveBeenCalledTimes(1);
    expect(vi.mocked(i.handleExport).mock.calls).toEqual([['html', 'canvas'], ['png', 'canvas'], ['pdf', 'canvas']]);
    expect(vi.mocked(i.exportPanorama).mock.calls).toEqual([['html'], ['png']]);
    expect(vi.mocked(i.exportFrame).mock.calls).toEqual([['frame-2', 'html'], ['frame-2', 'png']]);
    expect(i.setAiPanelOpen).toHaveBeenCalledWith(true);
    expect(i.setDetailOpen).toHaveBeenCalledWith(true);
    expect(i.theme.setTheme).toHaveBeenCalledWith('dark');
    expect(vi.mocked(i.setShellMode).mock.calls).toEqual([['assistant'], ['writing'], ['publish']]);
  });

  it('titles, hints and keys follow the state', () => {
    const mine = { id: 'tpl-user-abc', name: '我的', desc: '很长很长的描述', builtin: false, frames: [], slots: [] } as CanvasTemplate;
    const boards: CanvasBoardSet = {
      activeId: 'board-2',
      boards: [createBoard('board-1', '主画布', layout(3), 0), createBoard('board-2', '第二块', layout(5), 0), createBoard('board-3', '空', layout(0), 0)],
    };
    const list = buildCanvasPaletteCommands(input({ customTemplates: [mine], boards, isMarkdownDelivery: true, theme: { resolved: 'dark', setTheme: vi.fn() } }));
    const byId = new Map(list.map((c) => [c.id, c]));
    expect(byId.get('view-fit')).toMatchObject({ keys: ['F'], aliases: ['全屏', '适配'] });
    expect(byId.get('view-100')?.keys).toBeUndefined();
    expect(byId.get('canvas-palette')?.keys).toEqual(['Ctrl', 'Shift', 'K']);
    expect(byId.get('tpl-tpl-recruit')).toMatchObject({ title: '套用版式：招募贴 · 竖版', group: '版式', hint: '主视觉 + 二维码 + 文案要点，一' });
    expect(byId.get('tpl-tpl-user-abc')).toMatchObject({ title: '套用我存的版式：我的' });
    expect(byId.get('tpl-tpl-user-abc')?.hint).toBeUndefined();
    expect(['board-new', 'board-board-1', 'board-board-2', 'board-board-3'].map((id) => byId.get(id)?.hint)).toEqual(['3/8', '3 模块', '当前', '0 模块']);
    expect(byId.get('board-board-2')?.title).toBe('切到画板：第二块');
    expect(byId.get('export-copy')?.title).toBe('复制整篇源码');
    expect(byId.get('theme-toggle')?.title).toBe('切到浅色主题');
    const light = new Map(buildCanvasPaletteCommands(input()).map((c) => [c.id, c]));
    expect(light.get('export-copy')?.title).toBe('复制整篇 HTML');
    expect(light.get('theme-toggle')?.title).toBe('切到深色主题');
  });

  it('typing 加框 finds 新建画框 first', () => {
    expect(rankPaletteCommands(buildCanvasPaletteCommands(input()), '加框')[0].id).toBe('canvas-new-frame');
    expect(rankPaletteCommands(buildCanvasPaletteCommands(input()), 'PNG').map((c) => c.id)).toEqual(['export-png']);
  });
});
