// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { UndoStacks, undoLimit, useUndoHistory } from './undoHistory';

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
