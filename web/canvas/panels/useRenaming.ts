// One name edited at a time in a panel's list. Enter and the box losing the
// focus commit, Escape cancels. A panel can go away before its rename box's
// blur arrives (an outside press closes it in the capture phase, a command
// closes it); the rename still in progress is then committed as the blur
// would have committed it, so no typed name is lost.

import { useCallback, useEffect, useRef, useState } from 'react';

export interface Renaming<T> {
  target: T | null;
  text: string;
  setText: (text: string) => void;
  start: (target: T, text: string) => void;
  commit: () => void;
  /** Ends the rename without committing; false when none was in progress. */
  cancel: () => boolean;
}

export function useRenaming<T>(onCommit: (target: T, text: string) => void): Renaming<T> {
  const [state, setState] = useState<{ target: T | null; text: string }>({ target: null, text: '' });
  // The live values for handlers and the unmount, ahead of the next render.
  const live = useRef(state);
  const commitRef = useRef(onCommit);
  commitRef.current = onCommit;

  const set = useCallback((next: { target: T | null; text: string }) => {
    live.current = next;
    setState(next);
  }, []);

  const commit = useCallback(() => {
    const { target, text } = live.current;
    if (target === null) return;
    set({ target: null, text: '' });
    commitRef.current(target, text);
  }, [set]);

  const cancel = useCallback(() => {
    if (live.current.target === null) return false;
    set({ target: null, text: '' });
    return true;
  }, [set]);

  const start = useCallback(
    (target: T, text: string) => {
      // A rename still open elsewhere (its blur not yet seen) is committed first.
      commit();
      set({ target, text });
    },
    [commit, set],
  );

  const setText = useCallback((text: string) => set({ target: live.current.target, text }), [set]);

  useEffect(
    () => () => {
      const { target, text } = live.current;
      if (target === null) return;
      live.current = { target: null, text: '' };
      commitRef.current(target, text);
    },
    [],
  );

  return { target: state.target, text: state.text, setText, start, commit, cancel };
}
