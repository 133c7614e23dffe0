// "画布内容": every frame and every module of the workspace, to find, rename
// and collapse them. It changes nothing itself: the board applies the model's
// rules to what it reports.

import { useRef, type MouseEvent as ReactMouseEvent } from 'react';
import { frameTitleLimit, keyedById, moduleTitleLimit, modulesInFrame, type CanvasFrame, type CanvasModule } from '../model/index';
import { LimitedInput } from '../views/LimitedInput';
import { minimapKindColors } from './minimapGeometry';
import { usePanelDismiss } from './usePanelDismiss';
import { useRenaming } from './useRenaming';

export interface ContentIndexProps {
  modules: CanvasModule[];
  frames: CanvasFrame[];
  onJumpModule: (module: CanvasModule) => void;
  onJumpFrame: (frame: CanvasFrame) => void;
  onRenameModule: (id: string, text: string) => void;
  onRenameFrame: (id: string, text: string) => void;
  onToggleCollapse: (frameId: string) => void;
  onClose: () => void;
}

interface RenameTarget {
  kind: 'frame' | 'module';
  id: string;
}

const frameFallbackColour = '#94a3b8';

/** Presses stay in the panel; right-clicks open no menu at all. */
export const keepPress = {
  onMouseDown: (event: ReactMouseEvent) => event.stopPropagation(),
  onContextMenu: (event: ReactMouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
  },
};

export function ContentIndex(props: ContentIndexProps) {
  const { modules, frames } = props;
  const root = useRef<HTMLDivElement | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const renaming = useRenaming<RenameTarget>((target, text) => {
    if (target.kind === 'frame') latest.current.onRenameFrame(target.id, text);
    else latest.current.onRenameModule(target.id, text);
  });
  usePanelDismiss({ root, panel: 'index', cancelRename: renaming.cancel, onClose: props.onClose });

  const isRenaming = (kind: RenameTarget['kind'], id: string) => renaming.target?.kind === kind && renaming.target.id === id;

  const name = (kind: RenameTarget['kind'], id: string, title: string, className: string) =>
    isRenaming(kind, id) ? (
      <LimitedInput
        autoFocus
        data-index-rename=""
        className="min-w-0 flex-1 rounded border border-accent bg-surface px-1 text-xs text-ink outline-none"
        value={renaming.text}
        limit={kind === 'frame' ? frameTitleLimit : moduleTitleLimit}
        onText={renaming.setText}
        onBlur={renaming.commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            renaming.commit();
          }
        }}
      />
    ) : (
      <span
        className={`min-w-0 flex-1 truncate ${className}`}
        title={`${title}（双击改名）`}
        onDoubleClick={() => renaming.start({ kind, id }, title)}
      >
        {title}
      </span>
    );

  const locate = (title: string, onClick: () => void) => (
    <button type="button" className="shrink-0 px-1 text-ink-muted hover:text-accent" title={`定位到${title}`} onClick={onClick}>
      ⌖
    </button>
  );

  return (
    <div
      ref={root}
      data-content-index=""
      className="absolute left-3 top-12 z-40 w-60 rounded-lg border border-border bg-surface/95 p-2 text-xs text-ink shadow-lg backdrop-blur"
      {...keepPress}
    >
      <div className="mb-1 flex items-center justify-between">
        <span className="font-medium text-ink">画布内容</span>
        <span className="text-[11px] tabular-nums text-ink-muted" data-index-counts="">
          {modules.length} 模块 · {frames.length} 画框
        </span>
      </div>
      <div className="max-h-72 overflow-y-auto">
        {modules.length === 0 && frames.length === 0 && <div className="px-1 py-2 text-ink-muted">画布上还没有模块。</div>}
        {keyedById(frames).map(({ key, item: frame }) => {
          const collapsed = frame.collapsed === true;
          return (
            <div key={`f:${key}`} data-index-frame={frame.id} className="flex items-center gap-1 rounded px-1 py-0.5 hover:bg-surface-muted">
              <button
                type="button"
                className="w-4 shrink-0 text-ink-muted"
                title={collapsed ? '展开画框' : '折叠画框'}
                onClick={() => props.onToggleCollapse(frame.id)}
              >
                {collapsed ? '▸' : '▾'}
              </button>
              <span className="h-2 w-2 shrink-0 rounded-sm" style={{ background: frame.color ?? frameFallbackColour }} />
              {name('frame', frame.id, frame.title, 'font-medium')}
              <span className="shrink-0 text-[10px] tabular-nums text-ink-muted">{modulesInFrame(modules, frame.id).length}</span>
              {locate(frame.title, () => props.onJumpFrame(frame))}
            </div>
          );
        })}
        {keyedById(modules).map(({ key, item: module }) => (
          <div key={`m:${key}`} data-index-module={module.id} className="flex items-center gap-1 rounded px-1 py-0.5 hover:bg-surface-muted">
            <span className="w-4 shrink-0" />
            <span className="h-2 w-2 shrink-0 rounded-sm" style={{ background: minimapKindColors[module.kind] }} />
            {name('module', module.id, module.title, module.frameId !== undefined ? 'text-ink' : 'text-ink-muted')}
            {locate(module.title, () => props.onJumpModule(module))}
          </div>
        ))}
      </div>
      <div className="mt-1 text-[10px] text-ink-muted">双击名字改名 · Esc 关闭</div>
    </div>
  );
}
