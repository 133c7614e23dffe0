// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useDocumentEdits } from './documentEdits';
import { useUndoHistory } from './undoHistory';
import { longPauseMs, shortDocument } from '../writing/previewRender';

describe('document edits', () => {
  function mountEdits(initial: string) {
    return renderHook(() => {
      const [doc, setDoc] = useState(initial);
      const history = useUndoHistory(initial);
      const edits = useDocumentEdits(setDoc, history);
      return { doc, history, ...edits };
    });
  }

  it('record the edit with its change, and a change that changes nothing not at all', () => {
    const { result } = mountEdits('abc');
    act(() => result.current.commitDoc('abXc', { from: 2, to: 2, insert: 'X' }));
    expect(result.current.doc).toBe('abXc');
    expect(result.current.lastEdit.current).toEqual({ before: 'abc', after: 'abXc', change: { from: 2, to: 2, insert: 'X' } });
    act(() => result.current.commitDoc('abXc'));
    expect(result.current.history.undo()).toBe('abc');
  });

  it('find the change themselves when the caller gives a wrong one', () => {
    const { result } = mountEdits('abc');
    act(() => result.current.commitDoc('abXc', { from: 0, to: 0, insert: 'X' }));
    expect(result.current.lastEdit.current?.change).toEqual({ from: 2, to: 2, insert: 'X' });
    expect(result.current.history.undo()).toBe('abc');
  });

  it('setDocState records no edit', () => {
    const { result } = mountEdits('abc');
    act(() => result.current.commitDoc('abcd'));
    act(() => result.current.setDocState('other'));
    expect(result.current.lastEdit.current).toBeNull();
  });
});

describe('typed edits of a long document', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const long = 'x'.repeat(shortDocument + 10);
  function mountTyped(initial: string) {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    let renders = 0;
    const hook = renderHook(() => {
      renders += 1;
      const [doc, setDoc] = useState(initial);
      const history = useUndoHistory(initial);
      const edits = useDocumentEdits(setDoc, history);
      return { doc, history, ...edits };
    });
    const paint = () => act(() => frames.splice(0).forEach((f) => f(0)));
    return { ...hook, paint, renders: () => renders };
  }

  const type = (result: { current: { commitTyped: (t: string, c?: { from: number; to: number; insert: string }) => void } }, text: string) =>
    act(() => result.current.commitTyped(text, { from: text.length - 1, to: text.length - 1, insert: text.slice(-1) }));

  it('reach the root component once the typing pauses, recorded at once, a burst of keys in one render', () => {
    const { result, paint, renders } = mountTyped(long);
    const before = renders();
    let text = long;
    for (const key of 'abcdef') {
      text += key;
      type(result, text);
      paint();
      act(() => vi.advanceTimersByTime(longPauseMs - 1));
    }
    expect(result.current.doc).toBe(long);
    expect(renders()).toBe(before);
    expect(result.current.history.text()).toBe(long + 'abcdef');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.doc).toBe(long + 'abcdef');
    expect(renders()).toBe(before + 1);
    // The draft's delay counts from the last key, not from this render.
    expect(result.current.typedAt(long + 'abcdef')).toBe(Date.now() - longPauseMs);
    expect(result.current.typedAt(long + 'abcde')).toBeNull();
    // The burst is one step of the history, as when each key was rendered.
    expect(result.current.history.undo()).toBe(long);
  });

  it('the first edit of a clean text comes after the editor\'s frame, or after a short wait when none is painted (a hidden window)', () => {
    for (const painted of [true, false]) {
      const { result, paint, unmount } = mountTyped(long);
      result.current.shownDirty.current = false;
      type(result, long + 'a');
      type(result, long + 'ab');
      expect(result.current.doc).toBe(long);
      if (painted) {
        paint();
        act(() => vi.advanceTimersByTime(1));
      } else {
        act(() => vi.advanceTimersByTime(99));
        expect(result.current.doc).toBe(long);
        act(() => vi.advanceTimersByTime(1));
      }
      expect(result.current.doc).toBe(long + 'ab');
      unmount();
      vi.unstubAllGlobals();
    }
  });

  it('never overwrite a text set while they waited (undo, an opened file, a command)', () => {
    for (const apply of [
      (r: { current: { setDocState: (t: string) => void } }) => r.current.setDocState('opened'),
      (r: { current: { commitDoc: (t: string) => void } }) => r.current.commitDoc(long + 'a!'),
    ]) {
      const { result, paint, unmount } = mountTyped(long);
      act(() => result.current.commitTyped(long + 'a'));
      act(() => apply(result as never));
      const set = result.current.doc;
      paint();
      act(() => vi.advanceTimersByTime(longPauseMs * 2));
      expect(result.current.doc).toBe(set);
      unmount();
      vi.unstubAllGlobals();
    }
  });

  it('are given before a shortcut key or a press is handled, so its handler works on the latest text; typing keys leave them waiting', () => {
    const cases: Array<[string, Event, boolean]> = [
      ['Ctrl+S', new KeyboardEvent('keydown', { key: 's', ctrlKey: true }), true],
      ['Cmd+Z', new KeyboardEvent('keydown', { key: 'z', metaKey: true }), true],
      ['Alt+1', new KeyboardEvent('keydown', { key: '1', altKey: true }), true],
      ['Escape', new KeyboardEvent('keydown', { key: 'Escape' }), true],
      ['F5', new KeyboardEvent('keydown', { key: 'F5' }), true],
      ['a press', new Event('pointerdown'), true],
      ['a letter', new KeyboardEvent('keydown', { key: 'a' }), false],
      ['Shift+A', new KeyboardEvent('keydown', { key: 'A', shiftKey: true }), false],
      ['Enter', new KeyboardEvent('keydown', { key: 'Enter' }), false],
      ['Backspace', new KeyboardEvent('keydown', { key: 'Backspace' }), false],
      ['an input method key', new KeyboardEvent('keydown', { key: 'Process', keyCode: 229 }), false],
    ];
    for (const [name, event, gives] of cases) {
      const { result, unmount } = mountTyped(long);
      type(result, long + 'a');
      let seen = '';
      const onEvent = () => (seen = result.current.doc);
      window.addEventListener(event.type, onEvent);
      act(() => void window.dispatchEvent(event));
      window.removeEventListener(event.type, onEvent);
      expect({ name, seen: seen === long + 'a' }).toEqual({ name, seen: gives });
      unmount();
      vi.unstubAllGlobals();
    }
  });

  it('are the text a save reads at every moment: waiting, given, undone, replaced', () => {
    const { result } = mountTyped(long);
    expect(result.current.latestText()).toBe(long);
    act(() => result.current.commitTyped(long + 'a'));
    // The root component still renders the older text; a save must not.
    expect(result.current.doc).toBe(long);
    expect(result.current.latestText()).toBe(long + 'a');
    act(() => vi.advanceTimersByTime(longPauseMs));
    expect(result.current.latestText()).toBe(long + 'a');
    act(() => result.current.setDocState('opened'));
    expect(result.current.latestText()).toBe('opened');
    act(() => result.current.commitDoc('opened, edited'));
    expect(result.current.latestText()).toBe('opened, edited');
  });

  it('in a short document reach the root component at once', () => {
    const { result } = mountTyped('abc');
    act(() => result.current.commitTyped('abcd', { from: 3, to: 3, insert: 'd' }));
    expect(result.current.doc).toBe('abcd');
  });
});
