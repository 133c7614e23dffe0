// The one funnel for edits of the document: each is recorded in the undo
// history at once and handed to the root component, which re-renders
// everything that follows the text. A long document's typed text reaches the
// root only when the typing pauses: a keystroke then costs the editor's own
// update, not the whole page's render between two keys.
import { useCallback, useEffect, useReducer, useRef, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';
import { flushSync } from 'react-dom';
import { noteUnsavedEdit } from '../host/hostAdapter';
import { longPauseMs, shortDocument } from '../writing/previewRender';
import type { RecordedEdit } from './dirtyState';
import { afterNextPaint } from './firstPaint';
import { checkedChange, type TextChange } from './textChange';
import type { UndoHistory } from './undoHistory';

export interface DocumentEdits {
  /**
   * Every edit of the document comes back through here: the new text, and
   * the change that made it when the caller knows it (without one the texts
   * are compared to find it).
   */
  commitDoc: (text: string, change?: TextChange) => void;
  /**
   * The editor's own edits (typing): recorded at once like `commitDoc`; in a
   * long document the root component gets the text once the typing pauses
   * (the first edit of a clean text after the editor's next frame, so the
   * unsaved mark shows at once), or before anything else could read it: a
   * shortcut key, a press, another edit.
   */
  commitTyped: (text: string, change?: TextChange) => void;
  /**
   * A replacement of the whole text (a template, a version, a product
   * detail): one undo step of its own, never merged with the typing around it.
   */
  replaceDoc: (text: string) => void;
  /** Replaces the text without recording it (undo, redo). */
  setDocState: (text: string) => void;
  /** The last edit recorded, for what is kept up edit by edit (the dirty state). */
  lastEdit: MutableRefObject<RecordedEdit | null>;
  /**
   * The text as the writer sees it now: the editor's latest edit even when
   * the root component has not rendered it yet (a save reads this).
   */
  latestText: () => string;
  /** Whether the text the root component last rendered differs from the disk text: the root keeps it up. */
  shownDirty: MutableRefObject<boolean>;
  /** When the text was typed, if it is the latest typed text (its render may come later); else null. */
  typedAt: (text: string) => number | null;
}

// A first typed edit waits at most this long for the editor's frame (a hidden window paints none).
const longestTypedWaitMs = 100;

/**
 * A key the shell itself may act on (a shortcut, Escape), which must see the
 * latest text: plain typing keys go to the editor alone.
 */
export function keyReadsText(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  return event.ctrlKey || event.metaKey || event.altKey || event.key === 'Escape' || /^F\d+$/.test(event.key);
}

interface WaitingText {
  text: string;
  cancel: () => void;
  /** Waits again from now: another key came before the pause. Absent for a text waiting only for a frame. */
  restart?: () => void;
}

// Every edit is recorded in the undo history; undo and redo themselves are
// not, or they would become steps of their own.
export function useDocumentEdits(setDoc: Dispatch<SetStateAction<string>>, history: UndoHistory): DocumentEdits {
  const lastEdit = useRef<RecordedEdit | null>(null);
  // The latest text given by any of the calls below; null until the first.
  const latest = useRef<string | null>(null);
  const shownDirty = useRef(true);
  const lastTyped = useRef<{ text: string; at: number } | null>(null);
  // A typed text the root component has not been given yet, and the call that gives it.
  const typed = useRef<WaitingText | null>(null);
  // The typed text's render, also when the text it brings is the one shown (a key and its undo between two renders).
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const dropTyped = useCallback(() => {
    typed.current?.cancel();
    typed.current = null;
  }, []);
  // At once and synchronously: a key the editor took before a later render
  // would have that render undo it, and put it back elsewhere.
  const giveTyped = useCallback(() => {
    const waiting = typed.current;
    if (!waiting) return;
    dropTyped();
    flushSync(() => {
      setDoc(waiting.text);
      rerender();
    });
  }, [dropTyped, setDoc]);
  useEffect(() => {
    // A shortcut or a press (a button that saves or edits) first gives the
    // root component the typed text, so its handlers work on the latest text.
    const onKey = (event: KeyboardEvent) => keyReadsText(event) && giveTyped();
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', giveTyped, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', giveTyped, true);
      dropTyped();
    };
  }, [dropTyped, giveTyped]);
  const record = useCallback(
    (text: string, change: TextChange | undefined, quiet: boolean): boolean => {
      const before = history.text();
      const found = checkedChange(before, text, change);
      if (found === null) return false;
      lastEdit.current = { before, after: text, change: found };
      latest.current = text;
      history.commit(text, found, quiet);
      // The host holds a close from this task on, not from the next render's report.
      noteUnsavedEdit();
      return true;
    },
    [history],
  );
  const commitDoc = useCallback(
    (text: string, change?: TextChange) => {
      if (!record(text, change, false)) return;
      // Any other text supersedes a typed one still waiting (the history already holds both).
      dropTyped();
      setDoc(text);
    },
    [record, dropTyped, setDoc],
  );
  const commitTyped = useCallback(
    (text: string, change?: TextChange) => {
      const long = text.length > shortDocument;
      if (!record(text, change, long)) return;
      lastTyped.current = { text, at: Date.now() };
      if (!long) {
        dropTyped();
        setDoc(text);
        return;
      }
      const waiting = typed.current;
      if (waiting) {
        waiting.text = text;
        waiting.restart?.();
        return;
      }
      const give = () => {
        if (typed.current === next) giveTyped();
      };
      let next: WaitingText;
      if (!shownDirty.current) {
        next = { text, cancel: afterNextPaint(give, longestTypedWaitMs) };
      } else {
        let timer = setTimeout(give, longPauseMs);
        next = {
          text,
          cancel: () => clearTimeout(timer),
          restart: () => {
            clearTimeout(timer);
            timer = setTimeout(give, longPauseMs);
          },
        };
      }
      typed.current = next;
    },
    [record, dropTyped, setDoc, giveTyped],
  );
  const replaceDoc = useCallback(
    (text: string) => {
      history.seal();
      commitDoc(text);
      history.seal();
    },
    [history, commitDoc],
  );
  const setDocState = useCallback(
    (text: string) => {
      lastEdit.current = null;
      latest.current = text;
      dropTyped();
      setDoc(text);
    },
    [dropTyped, setDoc],
  );
  const latestText = useCallback(() => latest.current ?? history.text(), [history]);
  const typedAt = useCallback((text: string) => (lastTyped.current?.text === text ? lastTyped.current.at : null), []);
  return { commitDoc, commitTyped, replaceDoc, setDocState, lastEdit, latestText, shownDirty, typedAt };
}
