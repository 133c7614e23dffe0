import { describe, expect, it } from 'vitest';
import { defaultWorkspace, type Workspace } from '../canvas/model';
import { LayoutSteps, layoutUndoLimit } from './layoutUndo';
import { UndoStacks } from './undoHistory';

function setup() {
  let t = 1_000_000;
  const text = new UndoStacks('', () => t);
  const steps = new LayoutSteps(text);
  const board: Workspace = { ...defaultWorkspace(), modules: [], edges: [], frames: [], notes: 'notes' };
  const laid = (ws: Workspace): Workspace => {
    const { modules, frames, edges } = defaultWorkspace();
    const next = { ...ws, modules, frames, edges };
    steps.record(ws, next);
    return next;
  };
  return { text, steps, board, laid, wait: (ms: number) => (t += ms) };
}

describe('undo of a replaced layout', () => {
  it('takes the board back, keeping the camera and the notes as they are now, and redo lays it again', () => {
    const { steps, board, laid } = setup();
    const after = laid(board);
    const moved = { ...after, view: { x: 5, y: 6, scale: 1.5 }, notes: 'new notes' };
    const back = steps.undo(moved)!;
    expect([back.modules, back.frames, back.edges]).toEqual([board.modules, board.frames, board.edges]);
    expect([back.view, back.notes]).toEqual([moved.view, 'new notes']);
    expect(steps.undo(back)).toBeNull();
    const again = steps.redo(back)!;
    expect(again.modules).toBe(after.modules);
    expect(steps.redo(again)).toBeNull();
  });

  it('is ordered against the text: text typed after it is undone first, text before it after it', () => {
    const { text, steps, board, laid, wait } = setup();
    text.commit('before');
    const after = laid(board);
    // At once after the replacement: a step of its own all the same.
    wait(10);
    text.commit('before, after');
    expect(steps.undo(after)).toBeNull();
    expect(text.undo()).toBe('before');
    const back = steps.undo(after)!;
    expect(back.modules).toEqual(board.modules);
    expect(steps.undo(back)).toBeNull();
    expect(text.undo()).toBe('');
    // Redo in the opposite order: the text step first, then the layout, then the later text.
    expect(steps.redo(back)).toBeNull();
    expect(text.redo()).toBe('before');
    expect(steps.redo(back)!.modules).toBe(after.modules);
    expect(text.redo()).toBe('before, after');
  });

  it(`keeps the newest ${layoutUndoLimit} replacements`, () => {
    const { steps, board, laid } = setup();
    let ws = board;
    for (let i = 0; i <= layoutUndoLimit; i++) ws = laid(ws);
    let undone = 0;
    for (let back = steps.undo(ws); back !== null; back = steps.undo(back)) undone++;
    expect(undone).toBe(layoutUndoLimit);
  });
});
