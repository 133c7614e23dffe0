// One toolbar button: the glyph as its face, the label as its tooltip and
// accessible name. Pressing it leaves the keyboard focus where it was, so the
// editor keeps its focus and selection while the command runs.
import type { MouseEvent, ReactNode } from 'react';

export interface ToolbarButtonProps {
  label: string;
  glyph: ReactNode;
  disabled?: boolean;
  onClick?: () => void;
  /** Marks a button whose popover is open. */
  pressed?: boolean;
}

export function keepFocus(event: MouseEvent): void {
  event.preventDefault();
}

export function ToolbarButton({ label, glyph, disabled = false, onClick, pressed }: ToolbarButtonProps) {
  return (
    <button
      type="button"
      // No tooltip while its popover is open: it would cover the popover's first row.
      title={pressed ? undefined : label}
      aria-label={label}
      aria-expanded={pressed}
      disabled={disabled}
      className={`h-8 min-w-[2rem] shrink-0 rounded px-2 text-sm hover:bg-surface-muted disabled:pointer-events-none disabled:opacity-40 ${pressed ? 'bg-surface-muted' : ''}`}
      onMouseDown={keepFocus}
      onClick={onClick}
    >
      {glyph}
    </button>
  );
}
