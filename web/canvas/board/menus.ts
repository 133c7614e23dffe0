// The entries of the board's three context menus: a module's, a frame's and
// the empty canvas's. Each entry finds its item again when chosen.

import { isLocked, screenToWorld, type CanvasFrame, type CanvasModule, type CanvasPoint } from '../model/index';
import type { ContextMenuItem } from '../views/CanvasContextMenu';
import {
  addFrameAt,
  addImageAtCentre,
  addImageToFrame,
  bringModuleToFront,
  layDefaultLayout,
  releaseFrame,
  resetSize,
  setFrameOf,
  toggleFrameCollapsedOf,
  toggleLock,
} from './boardActions';
import type { BoardController } from './controller';
import { removeFrameById, removeModuleById } from './removal';

export function moduleMenuItems(board: BoardController, module: CanvasModule): ContextMenuItem[] {
  const { id } = module;
  const { frames } = board.workspace;
  const { onPickImageFor, onEnhanceImage } = board.props;
  const current = () => board.workspace.modules.find((m) => m.id === id);
  const items: ContextMenuItem[] = [
    { id: 'lock', label: isLocked(module) ? '解锁（允许拖动与改大小）' : '锁定（防手滑拖歪）', onSelect: () => toggleLock(board, id) },
    { id: 'front', label: '置于顶层', onSelect: () => bringModuleToFront(board, id) },
    {
      id: 'center',
      label: '居中显示',
      onSelect: () => {
        const now = current();
        if (now) board.camera.centerView(now);
      },
    },
  ];
  if (module.kind === 'image' && onPickImageFor)
    items.push({
      id: 'replace',
      label: '更换图片…',
      onSelect: () => {
        const now = current();
        if (now) board.props.onPickImageFor?.(now);
      },
    });
  if (module.kind === 'image' && onEnhanceImage)
    items.push({
      id: 'enhance',
      label: '放大清晰化（AI）',
      onSelect: () => {
        const now = current();
        if (!now) return;
        board.selection.selectModule(id);
        board.props.onEnhanceImage?.(now);
      },
    });
  if (frames.length > 0) {
    const own = module.frameId !== undefined ? frames.find((f) => f.id === module.frameId) : undefined;
    if (own) items.push({ id: 'unframe', label: `移出画框「${own.title}」`, onSelect: () => setFrameOf(board, id, undefined) });
    else
      for (const frame of frames)
        if (frame.collapsed !== true)
          items.push({ id: `frame-${frame.id}`, label: `放进画框「${frame.title}」`, onSelect: () => setFrameOf(board, id, frame.id) });
  }
  items.push(
    {
      id: 'link',
      label: board.state.linking === id ? '取消连线' : '从这里连线',
      onSelect: () => {
        if (current()) board.links.toggleLink(id);
      },
    },
    { id: 'reset', label: '还原尺寸', onSelect: () => resetSize(board, id) },
    { id: 'close', label: '关闭模块', danger: true, onSelect: () => removeModuleById(board, id) },
  );
  return items;
}

export function frameMenuItems(board: BoardController, frame: CanvasFrame): ContextMenuItem[] {
  const { id } = frame;
  const collapsed = frame.collapsed === true;
  const items: ContextMenuItem[] = [
    { id: 'collapse', label: collapsed ? '展开画框' : '折叠画框', onSelect: () => toggleFrameCollapsedOf(board, id) },
  ];
  if (!collapsed) items.push({ id: 'add-image', label: '框内新建图片…', onSelect: () => void addImageToFrame(board, id) });
  if (board.props.onExportFrame) {
    const exportAs = (kind: 'html' | 'png') => () => {
      if (board.workspace.frames.some((f) => f.id === id)) board.props.onExportFrame?.(id, kind);
    };
    items.push({ id: 'export-html', label: '导出这个画框 · HTML…', onSelect: exportAs('html') });
    items.push({ id: 'export-png', label: '导出这个画框 · 长图…', onSelect: exportAs('png') });
  }
  items.push(
    { id: 'release', label: '框内模块全部移出', onSelect: () => releaseFrame(board, id) },
    { id: 'delete', label: '删除画框（保留模块）', danger: true, onSelect: () => removeFrameById(board, id) },
  );
  return items;
}

/** The empty canvas's menu for the canvas point p of the right-click. */
export function canvasMenuItems(board: BoardController, p: CanvasPoint): ContextMenuItem[] {
  return [
    { id: 'fit', label: '适应窗口', onSelect: () => board.camera.fit() },
    { id: 'one', label: '缩放 100%', onSelect: () => board.camera.zoomBy(1 / board.workspace.view.scale) },
    { id: 'frame', label: '新建画框', onSelect: () => addFrameAt(board, screenToWorld(board.workspace.view, p)) },
    { id: 'image', label: '新建图片模块…', onSelect: () => void addImageAtCentre(board) },
    { id: 'layout', label: '铺开默认布局', onSelect: () => layDefaultLayout(board) },
  ];
}
