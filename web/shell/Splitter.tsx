import { useEffect, useRef, type MouseEvent as ReactMouseEvent } from 'react';

export interface SplitterProps {
  title: string;
  /** Horizontal pointer movement in CSS pixels since the previous report. */
  onDrag: (dx: number) => void;
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export const sidebarWidthRange = { min: 160, max: 480 } as const;
export const splitRatioRange = { min: 0.2, max: 0.8 } as const;
/** Pixels of pointer movement that move the editor's share by one whole. */
export const splitRatioPixels = 600;

export function nextSidebarWidth(width: number, dx: number): number {
  return clamp(width + dx, sidebarWidthRange.min, sidebarWidthRange.max);
}

// The ratio moves by a fixed amount per pixel whatever the window width, so a
// drag of 360 px always spans the whole range.
export function nextSplitRatio(ratio: number, dx: number): number {
  return clamp(ratio + dx / splitRatioPixels, splitRatioRange.min, splitRatioRange.max);
}

// A vertical drag handle. Each report is relative to the previous one, so a
// clamped boundary resumes at once when the pointer comes back.
export function Splitter({ title, onDrag }: SplitterProps) {
  const onDragRef = useRef(onDrag);
  onDragRef.current = onDrag;
  const stopRef = useRef<(() => void) | null>(null);

  useEffect(() => () => stopRef.current?.(), []);

  const start = (event: ReactMouseEvent) => {
    event.preventDefault();
    stopRef.current?.();
    let last = event.clientX;
    const body = document.body.style;
    body.cursor = 'col-resize';
    body.userSelect = 'none';
    const move = (e: MouseEvent) => {
      // A button released outside the window sends no release here: the
      // first movement with no button held ends the drag.
      if (e.buttons === 0) {
        stop();
        return;
      }
      const dx = e.clientX - last;
      if (dx === 0) return;
      last = e.clientX;
      onDragRef.current(dx);
    };
    const stop = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', stop);
      window.removeEventListener('blur', stop);
      body.cursor = '';
      body.userSelect = '';
      stopRef.current = null;
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', stop);
    window.addEventListener('blur', stop);
    stopRef.current = stop;
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      title={title}
      onMouseDown={start}
      className="group relative w-1 shrink-0 cursor-col-resize hover:bg-accent/20"
    >
      <div className="absolute inset-y-0 left-1/2 w-px -translate-x-1/2 bg-border" />
    </div>
  );
}
