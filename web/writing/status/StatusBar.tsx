// The bar along the bottom of the writing and publish modes: where the
// document lives, whether it is saved, its size, the last autosave or the
// shell's latest message, and the writing view-mode switch. It keeps no state
// and no timer: the texts are worked out whenever it is drawn.
import { viewModes, type ViewMode } from '../editorPrefs';
import { autosaveAgeText } from './autosaveAgeText';

export interface StatusBarProps {
  path: string | null;
  dirty: boolean;
  chars: number;
  savedAt: number | null;
  status: string | null;
  mode: ViewMode;
  onModeChange: (mode: ViewMode) => void;
  /** Passed by the shell; the location already names the file. */
  name?: string;
  /** The clock of the age text. */
  now?: () => number;
}

/** The bar, also the stand-in that keeps its place (AppFrame). */
export const statusBarClass = 'flex h-7 shrink-0 items-center gap-3 border-t border-border bg-surface-muted px-3 text-xs text-ink-muted';

export function StatusBar({ path, dirty, chars, savedAt, status, mode, onModeChange, now = Date.now }: StatusBarProps) {
  return (
    <footer className={statusBarClass} data-testid="status-bar">
      <span className="min-w-0 shrink truncate" title={path ?? '未保存到磁盘'} data-testid="status-path">
        {path ?? '未命名（未保存到磁盘）'}
      </span>
      <span className={`shrink-0 ${dirty ? 'text-accent' : ''}`} data-testid="status-saved">
        {dirty ? '● 未保存' : '已保存'}
      </span>
      <span className="shrink-0 tabular-nums" data-testid="status-chars">
        {chars} 字
      </span>
      <span role="status" className="min-w-0 shrink-0 truncate tabular-nums opacity-75" data-testid="status-message">
        {status ?? autosaveAgeText(savedAt, now())}
      </span>
      <div className="ml-auto flex shrink-0 overflow-hidden rounded border border-border" role="group" aria-label="视图">
        {viewModes.map((row) => {
          const current = row.id === mode;
          return (
            <button
              key={row.id}
              type="button"
              aria-pressed={current}
              className={`px-2 py-0.5 text-xs ${current ? 'bg-accent/15 text-accent' : 'hover:bg-surface'}`}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onModeChange(row.id)}
            >
              {row.label}
            </button>
          );
        })}
      </div>
    </footer>
  );
}
