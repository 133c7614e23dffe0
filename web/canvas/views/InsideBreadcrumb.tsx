// The pill that says a module is being edited from inside, and the way out.
// It keeps no presses from the board: a press on it is one on the empty
// canvas too, which ends the editing as well.

import { useEffect, useState } from 'react';

export interface InsideBreadcrumbProps {
  frameTitle?: string;
  moduleTitle: string;
  onExit: () => void;
}

function useWideWindow(min: number): boolean {
  const [wide, setWide] = useState(() => typeof window === 'undefined' || window.innerWidth >= min);
  useEffect(() => {
    const onResize = () => setWide(window.innerWidth >= min);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, [min]);
  return wide;
}

export function InsideBreadcrumb({ frameTitle, moduleTitle, onExit }: InsideBreadcrumbProps) {
  const wide = useWideWindow(640);
  return (
    <div
      data-inside-breadcrumb=""
      role="status"
      aria-live="polite"
      className="absolute left-1/2 top-3 z-30 flex max-w-[calc(100%-32px)] -translate-x-1/2 items-center gap-2 rounded-full border border-border bg-surface/90 px-3 py-1 text-xs text-ink shadow-sm backdrop-blur"
    >
      <span className="shrink-0 rounded-full bg-accent px-1.5 py-0.5 text-[10px] text-accent-ink">编辑中</span>
      {frameTitle !== undefined && (
        <>
          <span className="min-w-0 truncate text-ink-muted" title={frameTitle}>
            {frameTitle}
          </span>
          <span className="shrink-0 text-ink-muted">›</span>
        </>
      )}
      <span className="min-w-0 truncate font-medium" title={moduleTitle}>
        {moduleTitle}
      </span>
      {wide && <span className="shrink-0 text-ink-muted">Esc 退出</span>}
      <button
        type="button"
        className="shrink-0 rounded-full bg-accent px-2 py-0.5 text-accent-ink"
        title="退出编辑这一块（Esc）"
        onClick={onExit}
      >
        完成
      </button>
    </div>
  );
}
