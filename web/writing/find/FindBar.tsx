// The find bar at the top of the editor pane: the query field, the count, the
// two steps and the close button. It keeps no find state of its own; it
// reports what the writer does. The field takes the focus when the bar is
// shown and keeps it while the editor shows the match.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { keepFocus } from '../toolbar/ToolbarButton';
import { findCountLabel } from './findSteps';

export interface FindBarProps {
  total: number;
  /** Already clamped by the shell. */
  index: number;
  onQuery: (text: string) => void;
  onPrev: () => void;
  onNext: () => void;
  onClose: () => void;
  /**
   * The query the shell kept from the last time the bar was open: the field
   * shows it selected, so its count and the field agree and typing replaces it.
   */
  initialQuery?: string;
}

export function FindBar({ total, index, onQuery, onPrev, onNext, onClose, initialQuery = '' }: FindBarProps) {
  const [text, setText] = useState(initialQuery);
  const field = useRef<HTMLInputElement>(null);

  // After the layout effects, so the editor mounting beside the bar (which
  // takes the focus as it mounts) does not keep it.
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onPrev();
      else onNext();
    } else if (event.key === 'Escape') {
      // Prevented, so the window's own Escape handling leaves it alone.
      event.preventDefault();
      onClose();
    }
  };

  const none = total === 0;
  const buttonClass = 'h-7 w-7 shrink-0 rounded text-sm hover:bg-surface disabled:pointer-events-none disabled:opacity-40';
  return (
    <div className="flex h-10 shrink-0 items-center gap-2 border-b border-border bg-surface-muted px-3" data-testid="find-bar">
      <input
        ref={field}
        type="text"
        value={text}
        placeholder="查找"
        aria-label="查找"
        spellCheck={false}
        className="h-7 w-56 rounded border border-border bg-surface px-2 text-sm text-ink outline-none focus:border-accent"
        onChange={(event) => {
          setText(event.target.value);
          onQuery(event.target.value);
        }}
        onKeyDown={onKeyDown}
      />
      <span className="text-xs tabular-nums text-ink-muted" data-testid="find-count">
        {findCountLabel(index, total)}
      </span>
      <button type="button" className={buttonClass} title="上一个（Shift+Enter）" aria-label="上一个" disabled={none} onMouseDown={keepFocus} onClick={onPrev}>
        ↑
      </button>
      <button type="button" className={buttonClass} title="下一个（Enter）" aria-label="下一个" disabled={none} onMouseDown={keepFocus} onClick={onNext}>
        ↓
      </button>
      <button type="button" className={`${buttonClass} ml-auto`} title="关闭（Esc）" aria-label="关闭查找" onMouseDown={keepFocus} onClick={onClose}>
        ✕
      </button>
    </div>
  );
}
