// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { UndoStacks, undoLimit, undoMergeWindowMs, useUndoHistory } from './undoHistory';

function clocked(initial: string) {
  let t = 1_000_000;
  const h = new UndoStacks(initial, () => t);
  return { h, wait: (ms: number) => (t += ms) };
}

describe('undo history', () => {
  it.each([
    [699, ['']],
    [700, ['a', '']],
  ])('a gap of %i ms between two keys: undo steps back through %j', (gap, undone) => {
    const { h, wait } = clocked('');
    h.commit('a');
    wait(gap);
    h.commit('ab');
    const seen: string[] = [];
    for (let s = h.undo(); s !== null; s = h.undo()) seen.push(s);
    expect(seen).toEqual(undone);
  });

  it('a burst whose gaps are all under the window is one step however long it lasts', () => {
    const { h, wait } = clocked('');
    let text = '';
    for (let i = 0; i < 30; i++) {
      text += 'x';
      h.commit(text);
      wait(500);
    }
    expect(h.undo()).toBe('');
    expect(h.undo()).toBeNull();
  });

  it('a sealed commit is a step of its own however soon the keys around it come', () => {
    const { h, wait } = clocked('');
    h.commit('a');
    wait(10);
    h.seal();
    h.commit('whole new text');
    h.seal();
    wait(10);
    h.commit('whole new text!');
    expect([h.undo(), h.undo(), h.undo()]).toEqual(['whole new text', 'a', '']);
  });

  it('marks name the steps an undo and a redo would take, and follow them between the stacks', () => {
    const { h, wait } = clocked('');
    expect([h.undoMark(), h.redoMark()]).toEqual([0, 0]);
    h.commit('a');
    const first = h.undoMark();
    wait(1000);
    h.commit('ab');
    const second = h.undoMark();
    expect(second).not.toBe(first);
    // Merged typing keeps the step, and its mark.
    h.commit('abc');
    expect(h.undoMark()).toBe(second);
    h.undo();
    expect([h.undoMark(), h.redoMark()]).toEqual([first, second]);
    h.redo();
    expect([h.undoMark(), h.redoMark()]).toEqual([second, 0]);
  });

  it('the first change after a reset is its own step, even at once', () => {
    const { h } = clocked('welcome');
    h.commit('w1');
    h.reset('file');
    h.commit('file+');
    expect(h.undo()).toBe('file');
    expect(h.undo()).toBeNull();
  });

  it('typing after an undo empties redo and opens a new step', () => {
    const { h, wait } = clocked('');
    h.commit('a');
    wait(1000);
    h.commit('ab');
    expect(h.undo()).toBe('a');
    h.commit('ac');
    expect(h.redo()).toBeNull();
    expect(h.undo()).toBe('a');
  });

  it('committing the text it already holds changes nothing, redo included', () => {
    const { h, wait } = clocked('');
    h.commit('a');
    wait(1000);
    h.commit('ab');
    h.undo();
    h.commit('a');
    expect(h.redo()).toBe('ab');
  });

  it('keeps 200 steps: after 201 the oldest text is out of reach', () => {
    const { h, wait } = clocked('t0');
    for (let i = 1; i <= undoLimit + 1; i++) {
      wait(1000);
      h.commit(`t${i}`);
    }
    let last: string | null = null;
    for (let i = 0; i < undoLimit; i++) last = h.undo();
    expect(last).toBe('t1');
    expect(h.undo()).toBeNull();
  });

  it('the hook keeps its functions across renders and re-renders on every change', () => {
    let renders = 0;
    const { result, rerender } = renderHook(() => {
      renders++;
      return useUndoHistory('start');
    });
    const first = result.current;
    rerender();
    expect(result.current).toBe(first);
    const before = renders;
    act(() => result.current.commit('next'));
    expect(renders).toBeGreaterThan(before);
    expect(result.current.undo()).toBe('start');
  });
});

// The history as it was first written: whole texts. Steps of the history
// that keeps only edits must match it, for any run of edits, pauses, undos
// and redos.
class WholeTextHistory {
  private undoStack: string[] = [];
  private redoStack: string[] = [];
  private lastAt = 0;
  constructor(private current: string) {}
  commit(text: string, at: number) {
    if (text === this.current) return;
    const merging = this.lastAt !== 0 && at - this.lastAt < undoMergeWindowMs && this.undoStack.length > 0;
    if (!merging) {
      this.undoStack.push(this.current);
      if (this.undoStack.length > undoLimit) this.undoStack.shift();
    }
    this.current = text;
    this.redoStack = [];
    this.lastAt = at;
  }
  undo() {
    const e = this.undoStack.pop();
    if (e === undefined) return null;
    this.redoStack.unshift(this.current);
    this.current = e;
    this.lastAt = 0;
    return e;
  }
  redo() {
    const e = this.redoStack.shift();
    if (e === undefined) return null;
    this.undoStack.push(this.current);
    this.current = e;
    this.lastAt = 0;
    return e;
  }
}

describe('undo history of edits', () => {
  type Op = { kind: 'edit'; at: number; len: number; insert: string; gap: number } | { kind: 'undo' } | { kind: 'redo' };
  const op: fc.Arbitrary<Op> = fc.oneof(
    { weight: 6, arbitrary: fc.record({ kind: fc.constant('edit' as const), at: fc.nat(), len: fc.nat({ max: 4 }), insert: fc.string({ unit: fc.constantFrom('a', 'b', ' ', '中', '\n'), maxLength: 3 }), gap: fc.constantFrom(10, 300, 699, 700, 2000) }) },
    { weight: 1, arbitrary: fc.constant({ kind: 'undo' as const }) },
    { weight: 1, arbitrary: fc.constant({ kind: 'redo' as const }) },
  );

  it('steps through the same texts as a history of whole texts', () => {
    fc.assert(
      fc.property(fc.string({ maxLength: 20 }), fc.array(op, { maxLength: 60 }), fc.boolean(), (initial, ops, giveChanges) => {
        let t = 1_000_000;
        const h = new UndoStacks(initial, () => t);
        const model = new WholeTextHistory(initial);
        let text = initial;
        for (const o of ops) {
          if (o.kind === 'edit') {
            t += o.gap;
            const from = text.length === 0 ? 0 : o.at % (text.length + 1);
            const to = Math.min(text.length, from + o.len);
            const next = text.slice(0, from) + o.insert + text.slice(to);
            h.commit(next, giveChanges ? { from, to, insert: o.insert } : undefined);
            model.commit(next, t);
            text = next;
          } else {
            const got = o.kind === 'undo' ? h.undo() : h.redo();
            const want = o.kind === 'undo' ? model.undo() : model.redo();
            expect(got).toBe(want);
            if (got !== null) text = got;
          }
          expect(h.text()).toBe(text);
        }
      }),
      { numRuns: 1500 },
    );
  });

  it('keeps what was typed, not copies of a long text', () => {
    const { h, wait } = clocked('x'.repeat(60_000));
    let text = h.text();
    for (let i = 0; i < 300; i++) {
      wait(i % 3 === 0 ? 1000 : 100);
      const at = (i * 7919) % text.length;
      text = text.slice(0, at) + 'y' + text.slice(at);
      h.commit(text, { from: at, to: at, insert: 'y' });
    }
    expect(h.depth.undo).toBe(100);
    expect(h.keptLength).toBeLessThan(1000);
    let back: string | null = null;
    for (let s = h.undo(); s !== null; s = h.undo()) back = s;
    expect(back).toBe('x'.repeat(60_000));
  });
});
