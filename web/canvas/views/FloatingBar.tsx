// The pill of actions over the selected module or frame. It lives in the
// world layer, so it is drawn at 1 / scale to keep its size on screen, and it
// stands 8 screen px above the box's top edge at every zoom. Presses and
// right-clicks on it never reach the board.

import { useRef, useState } from 'react';
import { useOutsideClick } from '../../shell/modal';
import { isLocked, type CanvasFrame, type CanvasModule } from '../model/index';
import { floatingBarStyles } from './floatingBarStyles';
import { keepFromBoard, noCanvasMenu } from './boardPresses';

export interface FloatingBarAction {
  id: string;
  label: string;
  title?: string;
  danger?: boolean;
  divide?: boolean;
  onSelect: () => void;
}

/** The bars' stacking level: above the frames and every module, however high bring-to-front has taken z. */
export const floatingBarLevel = 80;
export function floatingBarZ(modules: readonly Pick<CanvasModule, 'z'>[]): number {
  let top = floatingBarLevel - 1;
  for (const module of modules) if (Number.isFinite(module.z) && module.z > top) top = module.z;
  return top + 1;
}

const barGap = 8;


/** One entry, on the bar or in its menu, with the divider it asks for. */
function ActionButton({ action, look, divider, onPick }: { action: FloatingBarAction; look: string; divider: string; onPick: (action: FloatingBarAction) => void }) {
  return (
    <>
      {action.divide && <span className={divider} />}
      <button type="button" data-bar-action={action.id} title={action.title ?? action.label} className={look} onClick={() => onPick(action)}>
        {action.label}
      </button>
    </>
  );
}

export interface FloatingBarProps {
  x: number;
  y: number;
  scale: number;
  actions: readonly FloatingBarAction[];
  more?: readonly FloatingBarAction[];
  /** Stacking level in the world layer; 80 unless the modules stand higher. */
  z?: number;
}

export function FloatingBar({ x, y, scale, actions, more = [], z = floatingBarLevel }: FloatingBarProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement | null>(null);
  useOutsideClick(() => setOpen(false), { enabled: open, ref });
  if (actions.length === 0 && more.length === 0) return null;
  const k = scale > 0 && Number.isFinite(scale) ? 1 / scale : 1;
  const pick = (action: FloatingBarAction) => {
    setOpen(false);
    action.onSelect();
  };
  return (
    <div className="absolute h-0 w-0" style={{ left: x, top: y, zIndex: z }} data-floating-bar="">
      <div
        ref={ref}
        className="absolute bottom-0 left-0"
        style={{ transformOrigin: '0 100%', transform: `scale(${k}) translate(-50%, -${barGap}px)` }}
        onMouseDown={keepFromBoard}
        onContextMenu={noCanvasMenu}
        onDoubleClick={keepFromBoard}
      >
        <div className={floatingBarStyles.bar}>
          {actions.map((action) => (
            <ActionButton key={action.id} action={action} look={action.danger ? floatingBarStyles.danger : floatingBarStyles.button} divider={floatingBarStyles.separator} onPick={pick} />
          ))}
          {more.length > 0 && (
            <>
              <span className={floatingBarStyles.separator} />
              <button
                type="button"
                data-toolbar-more=""
                title="更多动作"
                aria-expanded={open}
                className={`${floatingBarStyles.button}${open ? ` ${floatingBarStyles.pressed}` : ''}`}
                onClick={() => setOpen((was) => !was)}
              >
                ⋯
              </button>
            </>
          )}
        </div>
        {open && (
          <div className={floatingBarStyles.menu} data-toolbar-more-panel="">
            {more.map((action) => (
              <ActionButton key={action.id} action={action} look={action.danger ? floatingBarStyles.menuDanger : floatingBarStyles.menuItem} divider={floatingBarStyles.menuDivider} onPick={pick} />
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

export interface ModuleFloatBarProps {
  selected: CanvasModule;
  scale: number;
  linking: string | null;
  onCenter: () => void;
  onToggleLink: () => void;
  onEnhanceImage?: (module: CanvasModule) => void;
  onToggleLock: () => void;
  onResetSize: () => void;
  onRemove: () => void;
  z?: number;
}

export function moduleBarEntries(props: Omit<ModuleFloatBarProps, 'scale' | 'z'>): { actions: FloatingBarAction[]; more: FloatingBarAction[] } {
  const { selected: module, onEnhanceImage } = props;
  const locked = isLocked(module);
  const more: FloatingBarAction[] = [
    { id: 'link', label: props.linking === module.id ? '取消连线' : '连线', title: '从这里拉一条箭头到另一个模块', onSelect: props.onToggleLink },
  ];
  if (module.kind === 'image' && onEnhanceImage)
    more.push({ id: 'enhance', label: '放大清晰化', title: '用本机流水线把这图超分一版，落在原图右边', onSelect: () => onEnhanceImage(module) });
  more.push({
    id: 'lock',
    label: locked ? '解锁' : '锁定',
    title: locked ? '解锁：恢复拖动与改大小' : '锁定：防手滑拖歪（内容照样能改，画框照样能带走它）',
    onSelect: props.onToggleLock,
  });
  if (!locked) more.push({ id: 'reset', label: '还原尺寸', divide: true, onSelect: props.onResetSize });
  more.push({ id: 'close', label: '删除', danger: true, onSelect: props.onRemove });
  return { actions: [{ id: 'center', label: '居中', title: '把画布视野移到这个模块', onSelect: props.onCenter }], more };
}

export function ModuleFloatBar(props: ModuleFloatBarProps) {
  const { selected, scale, z } = props;
  const { actions, more } = moduleBarEntries(props);
  return <FloatingBar x={selected.x + selected.w / 2} y={selected.y} scale={scale} actions={actions} more={more} z={z} />;
}

export interface FrameFloatBarProps {
  frame: CanvasFrame;
  scale: number;
  onAddImage: () => void;
  onToggleCollapse: () => void;
  onExportFrame?: (frameId: string, kind: 'html' | 'png') => void;
  onRemove: () => void;
  z?: number;
}

export function frameBarEntries(props: Omit<FrameFloatBarProps, 'scale' | 'z'>): { actions: FloatingBarAction[]; more: FloatingBarAction[] } {
  const { frame, onExportFrame } = props;
  const collapsed = frame.collapsed === true;
  const actions: FloatingBarAction[] = [];
  if (!collapsed) actions.push({ id: 'add-image', label: '框内加图', title: '把一张本地图片放进这个画框', onSelect: props.onAddImage });
  actions.push({ id: 'collapse', label: collapsed ? '展开' : '折叠', onSelect: props.onToggleCollapse });
  const more: FloatingBarAction[] = [];
  if (!collapsed && onExportFrame) {
    more.push({ id: 'export-html', label: '这一屏 HTML', title: '只导出这个画框里的内容（工具面板不进成品）', onSelect: () => onExportFrame(frame.id, 'html') });
    more.push({ id: 'export-png', label: '这一屏长图', onSelect: () => onExportFrame(frame.id, 'png') });
  }
  more.push({ id: 'delete-frame', label: '删除画框', title: '只删框，框里的模块会留在画布上', danger: true, divide: true, onSelect: props.onRemove });
  return { actions, more };
}

export function FrameFloatBar(props: FrameFloatBarProps) {
  const { frame, scale, z } = props;
  const { actions, more } = frameBarEntries(props);
  return <FloatingBar x={frame.x + frame.w / 2} y={frame.y} scale={scale} actions={actions} more={more} z={z} />;
}
