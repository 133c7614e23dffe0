// A small copy button in a pane's top-right corner, hidden until the pointer
// is over the pane; a press runs the copy action and shows a tick for 1.2 s.
// The action reports its own outcome.
import { useEffect, useRef, useState } from 'react';

export const copyTickMs = 1200;

export interface CopyButtonProps {
  /** The tooltip and the accessible label. */
  title: string;
  tone?: 'editor' | 'preview';
  /** Distance from the pane's top in px. */
  topOffset?: number;
  onCopy: () => void;
}

// The preview page is always white, so its button keeps light colours in
// either theme; the editor's follows the theme.
const toneClass = {
  preview: 'border-slate-200 bg-white/85 text-slate-500 hover:bg-white hover:text-slate-700',
  editor: 'border-border bg-surface/85 text-ink-muted hover:bg-surface hover:text-ink',
} as const;

function CopyIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <rect x="9" y="9" width="11" height="11" rx="2" />
      <path d="M5 15V5a2 2 0 0 1 2-2h10" />
    </svg>
  );
}

function TickIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.5" aria-hidden="true">
      <path d="M5 12l5 5L20 7" />
    </svg>
  );
}

/** Place it in a container with the "group" class (and relative positioning): that is the hover area. */
export function CopyButton({ title, tone = 'editor', topOffset = 8, onCopy }: CopyButtonProps) {
  const [ticked, setTicked] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The action is read through a ref, not by the press: the clean-up below is
  // made at the first render and kept until the button goes, and it keeps what
  // any function of that render reads, so a press that read `onCopy` would keep
  // the first action and the document it was made for.
  const action = useRef(onCopy);
  action.current = onCopy;
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const press = () => {
    action.current();
    setTicked(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setTicked(false);
    }, copyTickMs);
  };
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      data-copied={ticked ? 'true' : 'false'}
      // The editor keeps its focus and selection.
      onMouseDown={(e) => e.preventDefault()}
      onClick={press}
      className={`absolute right-3 z-10 flex h-7 w-7 items-center justify-center rounded-md border opacity-0 shadow-sm transition-opacity group-hover:opacity-100 hover:opacity-100 focus-visible:opacity-100 ${toneClass[tone]}`}
      style={{ top: topOffset }}
    >
      {ticked ? <TickIcon /> : <CopyIcon />}
    </button>
  );
}
