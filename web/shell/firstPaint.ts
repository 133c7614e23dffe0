// A long document's start: the first frame shows the editor with its text in
// the writing layout; the panes that only follow the text (the preview, whose
// first conversion of a long text comes seconds later anyway, and the
// sidebar, whose outline of a long text waits for a pause) and the contents
// of the bars around the text (AppFrame) mount right after that frame is
// painted, so the page's first style, layout and paint need not take them
// too.
import { useEffect, useState } from 'react';

// The held panes come after this long at the latest (a hidden window paints no frame).
const longestHoldMs = 500;

/**
 * Calls `run` once, in a task posted from the next frame callback: a frame
 * callback runs just before the frame is painted, a task it posts after it.
 * Painting stops while the window is hidden (and with it the frame
 * callbacks): `run` then comes after `longestMs` at the latest. Gives a
 * function that cancels the call.
 */
export function afterNextPaint(run: () => void, longestMs: number): () => void {
  let done = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const once = () => {
    if (done) return;
    done = true;
    cancel();
    run();
  };
  const frame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => (timer = setTimeout(once, 0))) : undefined;
  const latest = setTimeout(once, longestMs);
  function cancel() {
    done = true;
    if (frame !== undefined && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
    clearTimeout(timer);
    clearTimeout(latest);
  }
  return cancel;
}

/** True while `hold` (read at mount) keeps the panes back, until the first frame has been painted. */
export function useHeldUntilFirstPaint(hold: boolean): boolean {
  const [held, setHeld] = useState(hold);
  useEffect(() => (held ? afterNextPaint(() => setHeld(false), longestHoldMs) : undefined), [held]);
  return held;
}
