// One undo history of the document. A step keeps what its edits removed and
// inserted, never the whole text, so the history of a large document costs
// what was typed. Edits that follow one another within the merge window form
// a single step, however long the burst lasts.
import { useReducer, useRef } from 'react';
import { changedParts, checkedChange, type TextChange } from './textChange';

export const undoMergeWindowMs = 700;
export const undoLimit = 200;
export const redoLimit = 200;

export interface UndoHistory {
  /**
   * Records that the document now holds the text; the change, when known,
   * spares comparing the texts. `quiet`: the owner is not re-rendered for it
   * (the caller re-renders it itself, later).
   */
  commit(text: string, change?: TextChange, quiet?: boolean): void;
  /** The text to show, or null when there is nothing to undo. */
  undo(): string | null;
  redo(): string | null;
  /** Forgets everything and starts again from the text. */
  reset(text: string): void;
  /**
   * Closes the merge window: the next commit starts a step of its own. A
   * replacement of the whole text is sealed on both sides, so one undo takes
   * back exactly the replacement.
   */
  seal(): void;
  /**
   * Names the step an undo would take back (0: none), and the step a redo
   * would bring again: what keeps undo steps of its own (the board's) orders
   * them against the text's by these.
   */
  undoMark(): number;
  redoMark(): number;
  /** The text the history stands at: the document's text. */
  text(): string;
}

// One edit: at `from`, `removed` gave way to `inserted`.
interface Edit {
  from: number;
  removed: string;
  inserted: string;
}

// The edits of one step, oldest first, each in the text its predecessor left.
type Step = Edit[];

function redoEdit(text: string, e: Edit): string {
  return text.slice(0, e.from) + e.inserted + text.slice(e.from + e.removed.length);
}

function undoEdit(text: string, e: Edit): string {
  return text.slice(0, e.from) + e.removed + text.slice(e.from + e.inserted.length);
}

// Two edits in a row whose ranges touch become one (typing, deleting back);
// others stay apart in the step. Every part comes from the two edits.
function joined(a: Edit, b: Edit): Edit | null {
  const aEnd = a.from + a.inserted.length;
  const bEnd = b.from + b.removed.length;
  if (b.from > aEnd || bEnd < a.from) return null;
  const removed =
    (b.from < a.from ? b.removed.slice(0, a.from - b.from) : '') + a.removed + (bEnd > aEnd ? b.removed.slice(aEnd - b.from) : '');
  const inserted =
    (b.from > a.from ? a.inserted.slice(0, b.from - a.from) : '') + b.inserted + (bEnd < aEnd ? a.inserted.slice(bEnd - a.from) : '');
  return { from: Math.min(a.from, b.from), removed, inserted };
}

export class UndoStacks implements UndoHistory {
  private undoStack: Step[] = [];
  // Most recently undone first.
  private redoStack: Step[] = [];
  private current: string;
  // 0: no merge window is open.
  private lastCommitAt = 0;
  private readonly marks = new WeakMap<Step, number>();
  private lastMark = 0;

  constructor(
    initial: string,
    private readonly now: () => number = Date.now,
    private readonly onChange: () => void = () => {},
  ) {
    this.current = initial;
  }

  commit(text: string, change?: TextChange, quiet = false): void {
    const found = checkedChange(this.current, text, change);
    if (found === null) return;
    const edit: Edit = { from: found.from, ...changedParts(this.current, text, found) };
    const at = this.now();
    const merging = this.lastCommitAt !== 0 && at - this.lastCommitAt < undoMergeWindowMs && this.undoStack.length > 0;
    if (merging) {
      const step = this.undoStack[this.undoStack.length - 1];
      const both = joined(step[step.length - 1], edit);
      if (both) step[step.length - 1] = both;
      else step.push(edit);
    } else {
      const step: Step = [edit];
      this.marks.set(step, ++this.lastMark);
      this.undoStack.push(step);
      if (this.undoStack.length > undoLimit) this.undoStack.splice(0, this.undoStack.length - undoLimit);
    }
    this.current = text;
    this.redoStack = [];
    this.lastCommitAt = at;
    if (!quiet) this.onChange();
  }

  undo(): string | null {
    const step = this.undoStack.pop();
    if (step === undefined) return null;
    let text = this.current;
    for (let i = step.length - 1; i >= 0; i--) text = undoEdit(text, step[i]);
    this.redoStack.unshift(step);
    if (this.redoStack.length > redoLimit) this.redoStack.length = redoLimit;
    this.current = text;
    this.lastCommitAt = 0;
    this.onChange();
    return text;
  }

  redo(): string | null {
    const step = this.redoStack.shift();
    if (step === undefined) return null;
    let text = this.current;
    for (const e of step) text = redoEdit(text, e);
    this.undoStack.push(step);
    if (this.undoStack.length > undoLimit) this.undoStack.splice(0, this.undoStack.length - undoLimit);
    this.current = text;
    this.lastCommitAt = 0;
    this.onChange();
    return text;
  }

  reset(text: string): void {
    this.undoStack = [];
    this.redoStack = [];
    this.current = text;
    this.lastCommitAt = 0;
    this.onChange();
  }

  text(): string {
    return this.current;
  }

  seal(): void {
    this.lastCommitAt = 0;
  }

  undoMark(): number {
    const step = this.undoStack[this.undoStack.length - 1];
    return step === undefined ? 0 : (this.marks.get(step) ?? 0);
  }

  redoMark(): number {
    const step = this.redoStack[0];
    return step === undefined ? 0 : (this.marks.get(step) ?? 0);
  }

  /** For inspection: the sizes of both stacks. */
  get depth(): { undo: number; redo: number } {
    return { undo: this.undoStack.length, redo: this.redoStack.length };
  }

  /** For inspection: the characters the stacks keep. */
  get keptLength(): number {
    let n = 0;
    for (const step of [...this.undoStack, ...this.redoStack]) for (const e of step) n += e.removed.length + e.inserted.length;
    return n;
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
      commit: (text, change, quiet) => stacks.commit(text, change, quiet),
      undo: () => stacks.undo(),
      redo: () => stacks.redo(),
      reset: (text) => stacks.reset(text),
      text: () => stacks.text(),
      seal: () => stacks.seal(),
      undoMark: () => stacks.undoMark(),
      redoMark: () => stacks.redoMark(),
    };
  }
  return ref.current;
}
