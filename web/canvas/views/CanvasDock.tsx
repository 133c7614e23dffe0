// The tool bar at the bottom of the canvas: tools, the zoom readout with its
// menu and its drag, fit, the view switches and the shortcut sheet. It holds
// no canvas data: the board passes the camera's scale, its tool and switches
// and carries out every action. Under auto-hide it shrinks to a pill until the
// pointer comes near.

import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { useOutsideClick } from '../../shell/modal';
import { defaultDisplayToggles, dragZoomScale, formatZoom, ladderStepOf, zoomLadder, type CanvasTool, type DisplayToggles } from '../model/index';
import { canvasShortcutSheet } from './shortcutSheet';
import { HandToolIcon, SelectToolIcon } from './toolIcons';
import { keepFromBoard, noCanvasMenu } from './boardPresses';

export type DisplayToggleKey = keyof DisplayToggles;

export interface CanvasDockProps {
  scale: number;
  tool?: CanvasTool;
  toggles?: DisplayToggles;
  zen?: boolean;
  autoHide?: boolean;
  lastScale?: number | null;
  hasSelection?: boolean;
  onTool: (tool: CanvasTool) => void;
  onZoomStep: (direction: 1 | -1) => void;
  onZoomTo: (scale: number) => void;
  onZoomLast?: () => void;
  onFit: () => void;
  onToggle: (key: DisplayToggleKey) => void;
  onZoomSelection?: () => void;
  onToggleAutoHide?: () => void;
  onToggleZen?: () => void;
}

/** The pointer must travel this far before a press on the zoom readout becomes a drag. */
export const zoomDragThreshold = 3;
/** Under auto-hide the dock also comes up when the pointer is this close to the window's bottom. */
export const dockRevealBand = 56;
const revealMargin = 8;

type Panel = 'zoom' | 'view' | 'help' | null;


export interface DockButtonProps {
  title: string;
  active?: boolean;
  onClick: () => void;
  className?: string;
  children: ReactNode;
}

const dockButtonBase = 'inline-flex h-7 shrink-0 items-center gap-1 whitespace-nowrap rounded-full px-2 text-xs';
const dockButtonLook = (active: boolean) => (active ? 'bg-accent text-accent-ink' : 'text-ink-muted hover:bg-surface-muted hover:text-ink');

export function DockButton({ title, active = false, onClick, className = '', children }: DockButtonProps) {
  return (
    <button
      type="button"
      title={title}
      aria-pressed={active}
      className={`${dockButtonBase} ${dockButtonLook(active)} ${className}`}
      onMouseDown={keepFromBoard}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function DockDivider() {
  return <span className="mx-0.5 h-4 w-px shrink-0 bg-border" />;
}

function MenuRow({ label, hint, accent = false, onClick }: { label: string; hint?: string; accent?: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      data-zoom-row={label}
      className={`flex w-full items-center justify-between rounded px-2 py-1 text-left text-xs hover:bg-surface-muted ${accent ? 'text-accent' : 'text-ink'}`}
      onClick={onClick}
    >
      <span>{label}</span>
      {hint !== undefined && <span className="text-[10px] text-ink-muted">{hint}</span>}
    </button>
  );
}

const panelDivider = <div className="my-1 h-px bg-border" />;

interface ZoomDrag {
  startX: number;
  startScale: number;
  moved: boolean;
}

const within = (x: number, y: number, r: DOMRect) =>
  x >= r.left - revealMargin && x <= r.right + revealMargin && y >= r.top - revealMargin && y <= r.bottom + revealMargin;

export function CanvasDock(props: CanvasDockProps) {
  const { scale, tool = 'select', zen = false, autoHide = false, hasSelection = false } = props;
  const toggles = props.toggles ?? defaultDisplayToggles;
  const lastScale = typeof props.lastScale === 'number' ? props.lastScale : null;
  const [panel, setPanel] = useState<Panel>(null);
  const [revealed, setRevealed] = useState(false);
  const [dragging, setDragging] = useState(false);
  const drag = useRef<ZoomDrag | null>(null);
  const endDrag = useRef<(() => void) | null>(null);
  useEffect(() => () => endDrag.current?.(), []);
  const ref = useRef<HTMLDivElement | null>(null);
  const latest = useRef(props);
  latest.current = props;

  const closeAll = () => setPanel(null);
  const toggle = (which: Exclude<Panel, null>) => setPanel((open) => (open === which ? null : which));
  useOutsideClick(closeAll, { enabled: panel !== null, ref });

  const collapsed = autoHide && !revealed && panel === null;

  // Under auto-hide, with no panel open, every move decides whether the full dock shows.
  useEffect(() => {
    if (!autoHide || panel !== null) return;
    const onMove = (event: MouseEvent) => {
      const el = ref.current;
      const near = (el !== null && within(event.clientX, event.clientY, el.getBoundingClientRect())) || event.clientY >= window.innerHeight - dockRevealBand;
      setRevealed(near);
    };
    window.addEventListener('mousemove', onMove);
    return () => window.removeEventListener('mousemove', onMove);
  }, [autoHide, panel]);

  const onZoomPress = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    drag.current = { startX: event.clientX, startScale: latest.current.scale, moved: false };
    setDragging(true);
    const onMove = (move: MouseEvent) => {
      const record = drag.current;
      if (!record) return;
      const dx = move.clientX - record.startX;
      if (!record.moved && Math.abs(dx) < zoomDragThreshold) return;
      record.moved = true;
      // A scale the drag keeps (below 25 % to the left) is no zoom: going to it would clamp up to 25 %.
      const next = dragZoomScale(record.startScale, dx);
      if (next !== latest.current.scale) latest.current.onZoomTo(next);
    };
    const onUp = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      endDrag.current = null;
      setDragging(false);
    };
    endDrag.current?.();
    endDrag.current = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
  };
  const onZoomClick = () => {
    const record = drag.current;
    drag.current = null;
    if (record?.moved) return;
    toggle('zoom');
  };

  const focusOn = zen || autoHide;
  const onFocusSwitch = () => {
    const { onToggleAutoHide, onToggleZen } = latest.current;
    if (focusOn) {
      if (autoHide) onToggleAutoHide?.();
      if (zen) onToggleZen?.();
    } else {
      onToggleAutoHide?.();
      onToggleZen?.();
    }
    closeAll();
  };

  const row = (action: () => void) => () => {
    action();
    closeAll();
  };

  if (collapsed) {
    return (
      <div ref={ref} className="absolute bottom-2 left-1/2 z-30 -translate-x-1/2" onMouseDown={keepFromBoard}>
        <button
          type="button"
          data-dock-pill=""
          title="工具条已收起（仅画布）：点一下展开，鼠标移到屏幕底部也会展开"
          className="inline-flex h-6 items-center gap-1 rounded-full border border-border bg-surface/90 px-3 text-[10px] text-ink-muted shadow"
          onClick={() => setRevealed(true)}
        >
          <span aria-hidden="true">⋯</span>工具条
        </button>
      </div>
    );
  }

  const current = ladderStepOf(scale);
  const showLast = lastScale !== null && Math.abs(lastScale - scale) > 0.0005 && props.onZoomLast !== undefined;
  const zoomLook = panel === 'zoom' ? 'bg-accent text-accent-ink' : dragging ? 'bg-accent/15 text-ink' : 'text-ink-muted hover:bg-surface-muted hover:text-ink';
  const viewRows: { key: DisplayToggleKey; label: string; title: string }[] = [
    { key: 'grid', label: '点阵网格', title: '点阵网格（G）：不影响数据，只是看着清爽' },
    { key: 'snap', label: '对齐吸附', title: '对齐吸附（S）：拖模块时贴齐其它模块的边与中线' },
    { key: 'minimap', label: '小地图', title: '小地图（M）：右下角缩略图与视野框' },
    { key: 'guides', label: '参考线常显', title: '参考线常显（L）：拖动时一直显示最近的对齐线（只提示，不吸附）' },
  ];
  const check = (on: boolean) => <span className={on ? 'text-accent' : 'invisible'}>✓</span>;

  return (
    <div
      ref={ref}
      className="absolute bottom-3 left-1/2 z-30 max-w-full -translate-x-1/2"
      onMouseDown={keepFromBoard}
      onContextMenu={noCanvasMenu}
    >
      {panel === 'zoom' && (
        <div data-dock-zoom-menu="" className="absolute bottom-full left-16 mb-2 w-36 rounded-lg border border-border bg-surface p-1 shadow-xl">
          <MenuRow label="放大一级" hint="＋" onClick={row(() => latest.current.onZoomStep(1))} />
          <MenuRow label="缩小一级" hint="－" onClick={row(() => latest.current.onZoomStep(-1))} />
          {panelDivider}
          {zoomLadder.map((entry) => (
            <MenuRow
              key={entry}
              label={formatZoom(entry)}
              hint={entry === current ? '当前' : undefined}
              accent={entry === current}
              onClick={row(() => latest.current.onZoomTo(entry))}
            />
          ))}
          {panelDivider}
          {showLast && <MenuRow label="回到上次缩放" hint={formatZoom(lastScale)} onClick={row(() => latest.current.onZoomLast?.())} />}
          <MenuRow label="适应窗口" hint="F" onClick={row(() => latest.current.onFit())} />
          {hasSelection && props.onZoomSelection && <MenuRow label="缩放到选中" hint="选中" onClick={row(() => latest.current.onZoomSelection?.())} />}
        </div>
      )}
      {panel === 'view' && (
        <div data-dock-view-panel="" className="absolute bottom-full right-0 mb-2 w-44 rounded-lg border border-border bg-surface p-1 shadow-xl">
          {viewRows.map((entry) => (
            <button
              key={entry.key}
              type="button"
              data-view-row={entry.key}
              title={entry.title}
              aria-pressed={toggles[entry.key] === true}
              className="flex w-full items-center justify-between rounded px-2 py-1 text-left text-xs text-ink hover:bg-surface-muted"
              onClick={row(() => latest.current.onToggle(entry.key))}
            >
              <span>{entry.label}</span>
              {check(toggles[entry.key] === true)}
            </button>
          ))}
          {panelDivider}
          <button
            type="button"
            data-view-row="focus"
            title="专注：收起左右两栏并自动收工具条，画布铺满（Esc 退出沉浸）"
            aria-pressed={focusOn}
            className="flex w-full items-center justify-between rounded px-2 py-1 text-left text-xs text-ink hover:bg-surface-muted"
            onClick={onFocusSwitch}
          >
            <span>专注</span>
            {check(focusOn)}
          </button>
        </div>
      )}
      {panel === 'help' && (
        <div data-dock-help-panel="" className="absolute bottom-full right-0 mb-2 w-[300px] rounded-lg border border-border bg-surface p-2 shadow-xl">
          <div className="mb-1 flex items-center justify-between text-xs font-medium text-ink">
            <span>画布快捷键</span>
            <button type="button" title="关闭" className="rounded px-1 text-ink-muted hover:bg-surface-muted" onClick={closeAll}>
              ×
            </button>
          </div>
          <div className="max-h-[280px] overflow-y-auto">
            {canvasShortcutSheet.map((entry) => (
              <div key={entry.keys} className="flex gap-2 py-0.5 text-xs">
                <span className="w-28 shrink-0 font-mono text-[11px] text-ink-muted">{entry.keys}</span>
                <span className="text-ink">{entry.label}</span>
              </div>
            ))}
          </div>
        </div>
      )}
      <div data-canvas-dock="" className="flex max-w-full items-center gap-0.5 overflow-x-auto rounded-full border border-border bg-surface/95 p-1 shadow-lg">
        <DockButton title="选择工具：拖模块改位置（V）" active={tool === 'select'} onClick={() => latest.current.onTool('select')}>
          <SelectToolIcon />
        </DockButton>
        <DockButton title="抓手工具：拖哪儿都是平移画布（H）" active={tool === 'hand'} onClick={() => latest.current.onTool('hand')}>
          <HandToolIcon />
        </DockButton>
        <DockDivider />
        <button
          type="button"
          data-dock-zoom=""
          title="单击选择缩放档位（含放大/缩小一级、回到上次、缩放到选中）；左右拖动连续缩放（Ctrl 加 ＋ － 也可以）"
          aria-pressed={panel === 'zoom'}
          className={`${dockButtonBase} cursor-ew-resize ${zoomLook}`}
          onMouseDown={onZoomPress}
          onClick={onZoomClick}
        >
          <span className="inline-block w-[42px] text-center tabular-nums">{formatZoom(scale)}</span>
        </button>
        <DockButton title="适应窗口（F）：把所有内容装进视野" onClick={() => latest.current.onFit()}>
          适应
        </DockButton>
        <DockDivider />
        <DockButton title="视图与显示：网格 / 吸附 / 小地图 / 参考线 / 专注" active={panel === 'view'} onClick={() => toggle('view')}>
          视图 ⋯
        </DockButton>
        <DockButton title="画布快捷键速查" active={panel === 'help'} onClick={() => toggle('help')}>
          ?
        </DockButton>
      </div>
    </div>
  );
}
