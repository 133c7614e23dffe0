// A long document's start: the first frame shows the editor with its text in
// the writing layout; the panes that only follow the text (the preview, whose
// first conversion of a long text comes seconds later anyway, and the
// sidebar, whose outline of a long text waits for a pause) mount right after
// that frame is painted, so the page's first style, layout and paint need not
// take them too.
import { useEffect, useState } from 'react';

// Painting stops while the window is hidden (and with it the frame callbacks):
// the held panes then come after this long at the latest.
const longestHoldMs = 500;

/** True while `hold` (read at mount) keeps the panes back, until the first frame has been painted. */
export function useHeldUntilFirstPaint(hold: boolean): boolean {
  const [held, setHeld] = useState(hold);
  useEffect(() => {
    if (!held) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A frame callback runs just before the frame is painted; a task it posts runs after.
    const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => (timer = setTimeout(() => setHeld(false), 0))) : undefined;
    const latest = setTimeout(() => setHeld(false), longestHoldMs);
    return () => {
      if (frame !== undefined) cancelAnimationFrame(frame);
      clearTimeout(timer);
      clearTimeout(latest);
    };
  }, [held]);
  return held;
}
