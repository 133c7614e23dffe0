// The narrow column of icon buttons at the publish mode's left edge: the
// palette, the inspector's three tabs, the board count, and the inspector's
// toggle above the active board's name. It keeps no state of its own.
import type { ReactNode } from 'react';
import type { InspectorTab } from '../../shell/canvasRequests';

export type RailIcon = 'palette' | 'templates' | 'boards' | 'panel';

export interface CanvasRailProps {
  onOpenPalette: () => void;
  onOpenTab: (tab: InspectorTab) => void;
  inspectorOpen: boolean;
  onToggleInspector: () => void;
  /** 1 to 8. */
  boardCount: number;
  /** The active board's name ("画板" when there is none). */
  boardName: string;
}

export interface RailButtonProps {
  /** Shown only as the tooltip. */
  label: string;
  icon: RailIcon;
  onClick: () => void;
  active?: boolean;
  badge?: string;
}

export const railWidth = 48;

const iconPaths: Record<RailIcon, ReactNode> = {
  palette: (
    <>
      <rect x="1.5" y="3" width="11" height="8" rx="1.5" />
      <path d="M4 6l1.5 1L4 8M7 8h3" />
    </>
  ),
  templates: (
    <>
      <rect x="1.5" y="1.5" width="11" height="11" rx="1.5" />
      <path d="M1.5 5.5h11M5.5 5.5v7" />
    </>
  ),
  boards: (
    <>
      <rect x="1.5" y="3.5" width="9" height="9" rx="1.5" />
      <path d="M4 1.5h7a1.5 1.5 0 0 1 1.5 1.5v7" />
    </>
  ),
  panel: (
    <>
      <rect x="1.5" y="1.5" width="11" height="11" rx="1.5" />
      <path d="M9 1.5v11" />
    </>
  ),
};

export function RailIconSvg({ icon, size = 17 }: { icon: RailIcon; size?: number }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 14 14"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.3}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden
      data-rail-icon={icon}
    >
      {iconPaths[icon]}
    </svg>
  );
}

const look = (active: boolean) => (active ? 'bg-accent/15 text-accent' : 'text-ink-muted hover:bg-surface-muted hover:text-ink');

export function RailButton({ label, icon, onClick, active, badge }: RailButtonProps) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={active}
      data-active={active === true ? 'true' : 'false'}
      className={`relative flex h-9 w-9 shrink-0 items-center justify-center rounded-md ${look(active === true)}`}
      onClick={onClick}
    >
      <RailIconSvg icon={icon} />
      {badge !== undefined && (
        <span
          className="absolute flex h-3.5 min-w-3.5 items-center justify-center rounded-full bg-accent px-0.5 text-[9px] leading-none text-accent-ink"
          style={{ top: -2, right: -2 }}
          data-testid="rail-badge"
        >
          {badge}
        </span>
      )}
    </button>
  );
}

export function CanvasRail({ onOpenPalette, onOpenTab, inspectorOpen, onToggleInspector, boardCount, boardName }: CanvasRailProps) {
  const toggleLabel = `${inspectorOpen ? '收起' : '展开'}检查器`;
  return (
    <nav
      className="flex h-full shrink-0 flex-col items-center gap-1 border-r border-border bg-surface py-2"
      style={{ width: railWidth }}
      aria-label="画布工具栏"
      data-testid="canvas-rail"
    >
      <RailButton label="命令面板（Ctrl+Shift+K）" icon="palette" onClick={onOpenPalette} />
      <RailButton label="版式" icon="templates" active={inspectorOpen} onClick={() => onOpenTab('templates')} />
      <RailButton
        label={`画板（${boardCount} 块）`}
        icon="boards"
        badge={boardCount > 1 ? String(boardCount) : undefined}
        onClick={() => onOpenTab('boards')}
      />
      <div className="my-1 h-px w-6 shrink-0 bg-border" role="separator" />
      <RailButton label="画布概览与属性" icon="panel" onClick={() => onOpenTab('props')} />
      <div className="flex-1" />
      <button
        type="button"
        title={toggleLabel}
        aria-label={toggleLabel}
        aria-pressed={inspectorOpen}
        data-active={inspectorOpen ? 'true' : 'false'}
        data-testid="rail-inspector-toggle"
        className={`flex w-10 shrink-0 flex-col items-center gap-0.5 rounded-md py-1 ${look(inspectorOpen)}`}
        onClick={onToggleInspector}
      >
        <RailIconSvg icon="panel" size={15} />
        <span className="block w-full truncate text-[9px] leading-tight">{boardName}</span>
      </button>
    </nav>
  );
}
