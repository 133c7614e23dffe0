// The palette's list: the board's view and canvas commands, the templates,
// the boards, the exports, the AI entries, the theme and the shell modes. A
// pure function of the App's state and operations, called on every render, so
// its titles, hints and frame rows always follow what they describe.
import type { CanvasBoardSet } from '../boards/index';
import type { CanvasSelection } from '../board/types';
import { builtinCanvasTemplates, type CanvasTemplate } from '../templates/index';
import type { CanvasCommandKind } from '../../shell/canvasRequests';
import type { PaletteCommand } from './palette';

type ShellModeName = 'assistant' | 'writing' | 'publish';

export interface CanvasPaletteInput {
  runCanvasCommand: (kind: CanvasCommandKind) => void;
  setPaletteOpen: (open: boolean) => void;
  /** Newest first. */
  customTemplates: readonly CanvasTemplate[];
  applyTemplate: (id: string) => void;
  boards: CanvasBoardSet;
  addCanvasBoard: () => void;
  switchCanvasBoard: (id: string) => void;
  isMarkdownDelivery: boolean;
  handleCopyCanvas: () => void;
  handleExport: (kind: 'html' | 'png' | 'pdf', source: 'canvas') => void;
  exportPanorama: (kind: 'html' | 'png') => void;
  canvasSelection: CanvasSelection | null;
  exportFrame: (frameId: string, kind: 'html' | 'png') => void;
  setAiPanelOpen: (open: boolean) => void;
  setDetailOpen: (open: boolean) => void;
  theme: { resolved: 'light' | 'dark'; setTheme: (mode: 'light' | 'dark') => void };
  setShellMode: (mode: ShellModeName) => void;
}

export const templateHintLength = 18;

export function buildCanvasPaletteCommands(input: CanvasPaletteInput): PaletteCommand[] {
  const canvas = (id: string, title: string, kind: CanvasCommandKind, extra: Partial<PaletteCommand>, group = '画布'): PaletteCommand => ({
    id,
    title,
    group,
    ...extra,
    run: () => input.runCanvasCommand(kind),
  });
  const view = (id: string, title: string, kind: CanvasCommandKind, extra: Partial<PaletteCommand>) => canvas(id, title, kind, extra, '画布视图');
  const row = (id: string, title: string, group: string, run: () => void, extra: Partial<PaletteCommand> = {}): PaletteCommand => ({
    id,
    title,
    group,
    ...extra,
    run,
  });

  const commands: PaletteCommand[] = [
    // The board fits on F; Ctrl with 0 is its 100 % key.
    view('view-fit', '适应窗口', 'fit', { keys: ['F'], aliases: ['全屏', '适配'] }),
    view('view-in', '放大', 'zoom-in', { keys: ['+'], aliases: ['zoom in'] }),
    view('view-out', '缩小', 'zoom-out', { keys: ['-'], aliases: ['zoom out'] }),
    view('view-100', '缩放到 100%', 'zoom-100', { aliases: ['实际大小', '原始比例'] }),
    canvas('canvas-new-frame', '新建画框', 'new-frame', { aliases: ['加框', '分组'] }),
    canvas('canvas-index', '打开模块索引', 'toggle-index', { aliases: ['列表', '找模块'] }),
    canvas('canvas-versions', '打开版本', 'toggle-versions', { aliases: ['快照', '视图', '回滚', '恢复'] }),
    canvas('canvas-version-save', '存一版（布局 + 镜头）', 'version-save', { aliases: ['快照', '备份布局'] }),
    canvas('canvas-present', '开始放映', 'present', { aliases: ['演示', '走屏', '讲稿'] }),
    row('canvas-palette', '命令面板', '画布', () => input.setPaletteOpen(true), { keys: ['Ctrl', 'Shift', 'K'] }),
  ];

  for (const template of builtinCanvasTemplates) {
    commands.push(
      row(`tpl-${template.id}`, `套用版式：${template.name}`, '版式', () => input.applyTemplate(template.id), {
        hint: template.desc.slice(0, templateHintLength),
      }),
    );
  }
  for (const template of input.customTemplates) {
    commands.push(row(`tpl-${template.id}`, `套用我存的版式：${template.name}`, '版式', () => input.applyTemplate(template.id)));
  }

  const { boards, activeId } = input.boards;
  commands.push(row('board-new', '新建画板', '画板', () => input.addCanvasBoard(), { hint: `${boards.length}/8` }));
  for (const board of boards) {
    commands.push(
      row(`board-${board.id}`, `切到画板：${board.name}`, '画板', () => input.switchCanvasBoard(board.id), {
        hint: board.id === activeId ? '当前' : `${board.layout.modules.length} 模块`,
      }),
    );
  }

  commands.push(
    row('export-copy', input.isMarkdownDelivery ? '复制整篇源码' : '复制整篇 HTML', '导出', () => input.handleCopyCanvas()),
    row('export-html', '导出整篇 HTML', '导出', () => input.handleExport('html', 'canvas')),
    row('export-png', '导出整篇长图', '导出', () => input.handleExport('png', 'canvas'), { aliases: ['图片', 'png'] }),
    row('export-pdf', '导出 PDF', '导出', () => input.handleExport('pdf', 'canvas')),
    row('panorama-html', '导出整块画布 HTML', '导出', () => input.exportPanorama('html'), { hint: '全部内容按阅读顺序' }),
    row('panorama-png', '导出整块画布长图', '导出', () => input.exportPanorama('png')),
  );
  const selection = input.canvasSelection;
  if (selection !== null && selection.type === 'frame') {
    const frameId = selection.id;
    commands.push(
      row('frame-html', '导出这一屏 · HTML', '导出', () => input.exportFrame(frameId, 'html')),
      row('frame-png', '导出这一屏 · 长图', '导出', () => input.exportFrame(frameId, 'png')),
    );
  }

  const dark = input.theme.resolved === 'dark';
  commands.push(
    row('open-ai', '打开 AI 出图', 'AI', () => input.setAiPanelOpen(true), { aliases: ['生图', 'comfyui'] }),
    row('detail-generate', '一句话生成商品详情', 'AI', () => input.setDetailOpen(true), { aliases: ['商品', '详情', '生成', '推文'] }),
    row('theme-toggle', dark ? '切到浅色主题' : '切到深色主题', '外观', () => input.theme.setTheme(dark ? 'light' : 'dark'), {
      aliases: ['dark', 'light', '暗色'],
    }),
    row('mode-assistant', '去工作台', '切换', () => input.setShellMode('assistant'), { aliases: ['首页'] }),
    row('mode-writing', '去文档（写稿）', '切换', () => input.setShellMode('writing')),
    row('mode-publish', '去推文画布', '切换', () => input.setShellMode('publish')),
  );
  return commands;
}
