// Undo for the one board action that replaces the whole layout at a click
// ("铺开默认布局"). The board keeps no history of its edits; this keeps only
// those replacements, so that Ctrl+Z in publish mode brings the board back
// instead of taking back article text. The keys stay the shell's: a
// replacement is undone when it is newer than the text's last step, which the
// text history's marks tell (text typed after it is undone first).
import { useCallback, useRef } from 'react';
import type { Workspace } from '../canvas/model';
import type { UndoHistory } from './undoHistory';

type Layout = Pick<Workspace, 'modules' | 'frames' | 'edges'>;

interface Step {
  before: Layout;
  after: Layout;
  /** The text step that was newest when the step was taken or undone. */
  mark: number;
}

/** Replacements kept; older ones are forgotten. */
export const layoutUndoLimit = 20;

const layoutOf = ({ modules, frames, edges }: Layout): Layout => ({ modules, frames, edges });

export type TextMarks = Pick<UndoHistory, 'undoMark' | 'redoMark' | 'seal'>;

export class LayoutSteps {
  private undone: Step[] = [];
  private redone: Step[] = [];

  constructor(private readonly text: TextMarks) {}

  /** The layout was replaced: `previous` is the workspace before. */
  record(previous: Layout, next: Layout): void {
    this.undone.push({ before: layoutOf(previous), after: layoutOf(next), mark: this.text.undoMark() });
    if (this.undone.length > layoutUndoLimit) this.undone.shift();
    this.redone = [];
    // Typing after the replacement is a step of its own, undone before it.
    this.text.seal();
  }

  /**
   * The workspace with the layout before the newest replacement (camera and
   * notes as they are now), or null when the text's last step is newer. What
   * was arranged after the replacement comes back with a redo.
   */
  undo(current: Workspace): Workspace | null {
    const step = this.undone[this.undone.length - 1];
    if (!step || step.mark !== this.text.undoMark()) return null;
    this.undone.pop();
    this.redone.push({ before: step.before, after: layoutOf(current), mark: this.text.redoMark() });
    return { ...current, ...step.before };
  }

  redo(current: Workspace): Workspace | null {
    const step = this.redone[this.redone.length - 1];
    if (!step || step.mark !== this.text.redoMark()) return null;
    this.redone.pop();
    this.undone.push({ before: layoutOf(current), after: step.after, mark: this.text.undoMark() });
    return { ...current, ...step.after };
  }
}

export interface LayoutUndo {
  record: (previous: Workspace, next: Workspace) => void;
  /** True when a replacement was taken back (the text is then left alone). */
  undo: () => boolean;
  redo: () => boolean;
}

/** The steps for the App's workspace; the functions keep their identity. */
export function useLayoutUndo(workspace: Workspace, setWorkspace: (next: Workspace) => void, text: TextMarks): LayoutUndo {
  const steps = useRef<LayoutSteps | null>(null);
  if (steps.current === null) steps.current = new LayoutSteps(text);
  const latest = useRef({ workspace, setWorkspace });
  latest.current = { workspace, setWorkspace };
  const apply = useCallback((next: Workspace | null): boolean => {
    if (next === null) return false;
    latest.current.workspace = next;
    latest.current.setWorkspace(next);
    return true;
  }, []);
  const record = useCallback((previous: Workspace, next: Workspace) => steps.current!.record(previous, next), []);
  const undo = useCallback(() => apply(steps.current!.undo(latest.current.workspace)), [apply]);
  const redo = useCallback(() => apply(steps.current!.redo(latest.current.workspace)), [apply]);
  return { record, undo, redo };
}
