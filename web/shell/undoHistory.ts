// One undo history of whole document texts. Edits that follow one another
// within the merge window form a single step, however long the burst lasts.
import { useReducer, useRef } from 'react';

export const undoMergeWindowMs = 700;
export const undoLimit = 200;
export const redoLimit = 200;

export interface UndoHistory {
  /** Records that the document now holds the text. */
  commit(text: string): void;
  /** The text to show, or null when there is nothing to undo. */
  undo(): string | null;
  redo(): string | null;
  /** Forgets everything and starts again from the text. */
  reset(text: string): void;
}

export class UndoStacks implements UndoHistory {
  private undoStack: string[] = [];
  // Most recently undone first.
  private redoStack: string[] = [];
  private current: string;
  // 0: no merge window is open.
  private lastCommitAt = 0;

  constructor(
    initial: string,
    private readonly now: () => number = Date.now,
    private readonly onChange: () => void = () => {},
  ) {
    this.current = initial;
  }

  commit(text: string): void {
    if (text === this.current) return;
    const at = this.now();
    const merging = this.lastCommitAt !== 0 && at - this.lastCommitAt < undoMergeWindowMs && this.undoStack.length > 0;
    if (!merging) {
      this.undoStack.push(this.current);
      if (this.undoStack.length > undoLimit) this.undoStack.splice(0, this.undoStack.length - undoLimit);
    }
    this.current = text;
    this.redoStack = [];
    this.lastCommitAt = at;
    this.onChange();
  }

  undo(): string | null {
    const entry = this.undoStack.pop();
    if (entry === undefined) return null;
    this.redoStack.unshift(this.current);
    if (this.redoStack.length > redoLimit) this.redoStack.length = redoLimit;
    this.current = entry;
    this.lastCommitAt = 0;
    this.onChange();
    return entry;
  }

  redo(): string | null {
    if (this.redoStack.length === 0) return null;
    const entry = this.redoStack.shift() as string;
    this.undoStack.push(this.current);
    if (this.undoStack.length > undoLimit) this.undoStack.splice(0, this.undoStack.length - undoLimit);
    this.current = entry;
    this.lastCommitAt = 0;
    this.onChange();
    return entry;
  }

  reset(text: string): void {
    this.undoStack = [];
    this.redoStack = [];
    this.current = text;
    this.lastCommitAt = 0;
    this.onChange();
  }

  /** For inspection: the sizes of both stacks. */
  get depth(): { undo: number; redo: number } {
    return { undo: this.undoStack.length, redo: this.redoStack.length };
  }
}

/**
 * The history of the root component. Its functions keep their identity for
 * the life of the component; every change of the stacks re-renders the owner.
 */
export function useUndoHistory(initial: string, now: () => number = Date.now): UndoHistory {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  const ref = useRef<UndoHistory | null>(null);
  if (ref.current === null) {
    const stacks = new UndoStacks(initial, now, bump);
    ref.current = {
      commit: (text) => stacks.commit(text),
      undo: () => stacks.undo(),
      redo: () => stacks.redo(),
      reset: (text) => stacks.reset(text),
    };
  }
  return ref.current;
}
