// One frame: a phone-like card whose inner screen its content modules sit on.
// Only the header and the resize handle take presses; the rest of the frame is
// empty canvas to the board.

import { memo, type MouseEvent as ReactMouseEvent } from 'react';
import { collapsedFrameHeight, frameSlotArea, frameSlotSizeLabel, type CanvasFrame } from '../model/index';

export interface FrameViewProps {
  frame: CanvasFrame;
  /** How many modules belong to the frame. */
  memberCount: number;
  selected: boolean;
  editing: boolean;
  isPanGesture: (event: ReactMouseEvent) => boolean;
  onStartPan: (event: ReactMouseEvent) => void;
  onSelectFrame: () => void;
  onStartMove: (event: ReactMouseEvent) => void;
  onStartResize: (event: ReactMouseEvent) => void;
  onToggleCollapse: () => void;
  onContextMenu?: (event: ReactMouseEvent) => void;
}

/** "2 项", with what an editor should know added: an empty frame wants modules, a folded one hides them. */
export function frameCountLabel(count: number, collapsed: boolean, editing: boolean): string {
  let suffix = '';
  if (editing && count === 0) suffix = ' · 拖模块进';
  else if (editing && collapsed) suffix = ' · 已折叠';
  return `${count} 项${suffix}`;
}

const openShadow = '0 24px 60px -40px rgba(0, 0, 0, 0.65)';

export const FrameView = memo(function FrameView(props: FrameViewProps) {
  const { frame, editing } = props;
  const collapsed = frame.collapsed === true;
  const colour = frame.color;
  const slot = frameSlotArea(frame);
  const count = props.memberCount;

  const onHeaderDown = (event: ReactMouseEvent) => {
    if (props.isPanGesture(event)) props.onStartPan(event);
    else {
      props.onSelectFrame();
      props.onStartMove(event);
    }
  };

  return (
    <div
      data-frame-id={frame.id}
      className={`absolute rounded-[18px] border ${collapsed ? 'bg-surface' : 'bg-surface-muted'}${
        props.selected ? ' ring-2 ring-accent/40' : ''
      }`}
      style={{
        left: frame.x,
        top: frame.y,
        width: frame.w,
        height: collapsed ? collapsedFrameHeight : frame.h,
        zIndex: 0,
        borderColor: colour ? `${colour}66` : 'var(--color-ink)',
        boxShadow: collapsed ? undefined : openShadow,
      }}
      onContextMenu={props.onContextMenu}
    >
      {!collapsed && (
        <div
          className="paper-scope pointer-events-none absolute overflow-hidden rounded-[10px] bg-surface"
          style={{
            left: slot.left,
            top: slot.top,
            width: slot.w,
            height: slot.h,
            boxShadow: 'inset 0 0 0 1px rgba(0, 0, 0, 0.06), 0 1px 1px rgba(0, 0, 0, 0.06)',
          }}
        >
          <div className="absolute left-1/2 top-1.5 h-1 w-12 -translate-x-1/2 rounded-full" style={{ background: 'color-mix(in srgb, var(--color-ink) 12%, transparent)' }} />
        </div>
      )}
      <div
        data-frame-header=""
        className="relative flex h-[30px] cursor-move select-none items-center gap-1.5 rounded-t-[18px] px-2 text-xs hover:bg-surface/60"
        onMouseDown={onHeaderDown}
        onDoubleClick={props.onToggleCollapse}
      >
        <button
          type="button"
          className="w-4 shrink-0 text-ink-muted"
          title={collapsed ? '展开画框' : '折叠画框'}
          onMouseDown={(event) => event.stopPropagation()}
          onClick={props.onToggleCollapse}
        >
          {collapsed ? '▸' : '▾'}
        </button>
        <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: colour }} />
        <span className="min-w-0 truncate font-medium" style={{ color: colour ?? 'var(--color-ink)' }}>
          {frame.title}
        </span>
        <span className="flex-1" />
        {!collapsed && (
          <span className="shrink-0 rounded bg-surface px-1 text-[10px] text-ink-muted" title="屏内尺寸（默认就是一屏移动端内容）">
            {frameSlotSizeLabel(frame)}
          </span>
        )}
        <span className="shrink-0 text-ink-muted">{frameCountLabel(count, collapsed, editing)}</span>
      </div>
      {!collapsed && (
        <div
          data-frame-resize=""
          className="absolute bottom-1 right-1 h-3 w-3 cursor-se-resize rounded-sm border border-border bg-surface"
          onMouseDown={props.onStartResize}
        />
      )}
    </div>
  );
});
