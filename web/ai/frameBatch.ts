// Many updates in a burst, one flush per drawn frame: log lines arrive as
// separate events, often hundreds at once, and drawing or reporting each of
// them alone would keep the page from answering. A timer backs up the frame,
// which never comes while the window is hidden.
export interface FrameBatch {
  /** Asks for one flush soon; more asks before it come to the same flush. */
  schedule(): void;
  /** Runs a pending flush now. */
  flush(): void;
  /** Drops a pending flush. */
  cancel(): void;
}

export function frameBatch(run: () => void, backstopMs = 100): FrameBatch {
  let pending = false;
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const clear = () => {
    if (frame !== null && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
    frame = null;
    timer = null;
  };
  const fire = () => {
    if (!pending) return;
    pending = false;
    clear();
    run();
  };
  return {
    schedule() {
      if (pending) return;
      pending = true;
      if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(fire);
      timer = setTimeout(fire, backstopMs);
    },
    flush: fire,
    cancel() {
      pending = false;
      clear();
    },
  };
}
