// One module on the board: its box, header, body and resize handle. It holds
// no state; which element catches which press in which mode is what it is
// about (arrange: the whole module moves; inside: the body is live; frozen:
// the module lets every press through to what lies beneath).

import { memo, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import { isFramedContent, isLocked, moduleKindStyles, moduleRole, type CanvasFrame, type CanvasModule } from '../model/index';

export type ModuleMode = 'arrange' | 'inside' | 'frozen';

export interface ModuleViewProps {
  module: CanvasModule;
  frames: CanvasFrame[];
  linking: string | null;
  focusModuleId: string | null;
  selectedId: string | null;
  mode?: ModuleMode;
  /** Out of what the board can show: kept, not displayed. */
  culled?: boolean;
  isPanGesture: (event: ReactMouseEvent) => boolean;
  onPanStart: (event: ReactMouseEvent) => void;
  onStartMove: (event: ReactMouseEvent) => void;
  onSelect: () => void;
  onEnter?: () => void;
  onFocus: () => void;
  onStartResize: (event: ReactMouseEvent) => void;
  onContextMenu?: (event: ReactMouseEvent) => void;
  children?: ReactNode;
}

function highlightClass(module: CanvasModule, framed: boolean, props: Pick<ModuleViewProps, 'linking' | 'focusModuleId' | 'selectedId'>): string {
  if (props.linking !== null && props.linking !== module.id) return 'ring-2 ring-accent/60';
  if (props.focusModuleId === module.id) return 'border-accent ring-2 ring-accent/40';
  if (props.selectedId === module.id) return 'border-accent ring-2 ring-accent/30';
  return framed ? '' : 'border-border';
}

function shapeClass(module: CanvasModule, framed: boolean): string {
  if (framed) return 'paper-scope rounded-[10px] border-0 bg-transparent';
  if (moduleRole(module.kind) === 'tool') return 'rounded-xl border border-dashed bg-surface/85';
  return 'rounded-xl border bg-surface shadow-sm';
}

export const ModuleView = memo(function ModuleView(props: ModuleViewProps) {
  const { module, frames, mode = 'arrange' } = props;
  const framed = isFramedContent(module, frames);
  const locked = isLocked(module);
  const kind = moduleKindStyles[module.kind];
  const hoverOnly = framed ? 'opacity-0 group-hover:opacity-100' : '';

  const onMouseDown = (event: ReactMouseEvent) => {
    if (mode === 'frozen') return;
    // Kept from the board: a press on a module is never one on the canvas.
    event.stopPropagation();
    if (props.isPanGesture(event)) props.onPanStart(event);
    else if (mode === 'arrange') props.onStartMove(event);
    else props.onSelect();
  };
  const onDoubleClick = (event: ReactMouseEvent) => {
    if (mode === 'frozen') return;
    event.stopPropagation();
    if (mode === 'arrange' && props.onEnter) props.onEnter();
    else props.onFocus();
  };

  return (
    <div
      data-module-id={module.id}
      data-module-mode={mode}
      className={`group absolute flex flex-col overflow-hidden ${shapeClass(module, framed)} ${highlightClass(module, framed, props)}${
        mode === 'frozen' ? ' pointer-events-none' : ''
      }`}
      style={{ left: module.x, top: module.y, width: module.w, height: module.h, zIndex: module.z, display: props.culled ? 'none' : undefined }}
      onMouseDown={onMouseDown}
      onDoubleClick={onDoubleClick}
      onContextMenu={mode === 'frozen' ? undefined : props.onContextMenu}
    >
      <div
        className={`flex h-8 shrink-0 select-none items-center gap-2 px-2.5 text-xs ${
          framed ? `bg-surface/95 ${hoverOnly}` : 'border-b border-border bg-surface-muted'
        }`}
      >
        <span className="h-1.5 w-1.5 shrink-0 rounded-full" style={{ background: kind.dot }} title={kind.label} />
        <span className="min-w-0 truncate text-ink">{module.title}</span>
        <span className="flex-1" />
        {locked && (
          <span className="shrink-0 rounded bg-amber-100 px-1 text-[10px] text-amber-700" title="已锁定：拖不动、改不了大小">
            锁
          </span>
        )}
        <span className="shrink-0 text-ink-muted opacity-0 group-hover:opacity-100">{locked ? '已锁' : '拖这里移动'}</span>
      </div>
      <div className={`relative min-h-0 flex-1 overflow-hidden${mode === 'inside' ? '' : ' pointer-events-none select-none'}`}>
        {props.children}
      </div>
      {mode === 'arrange' && !locked && (
        <div
          data-module-resize=""
          className={`absolute bottom-1 right-1 h-3 w-3 cursor-se-resize rounded-sm border border-border bg-surface ${hoverOnly}`}
          onMouseDown={(event) => {
            event.stopPropagation();
            props.onStartResize(event);
          }}
        />
      )}
    </div>
  );
});
