// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useDocumentEdits } from './appState';
import { useUndoHistory } from './undoHistory';
import { shortDocument } from '../writing/previewRender';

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

  it('reach the root component only after the frame, recorded at once, several keys in one render', () => {
    const { result, paint, renders } = mountTyped(long);
    const before = renders();
    act(() => result.current.commitTyped(long + 'a', { from: long.length, to: long.length, insert: 'a' }));
    act(() => result.current.commitTyped(long + 'ab', { from: long.length + 1, to: long.length + 1, insert: 'b' }));
    expect(result.current.doc).toBe(long);
    expect(renders()).toBe(before);
    expect(result.current.history.text()).toBe(long + 'ab');
    // Inside the frame's callbacks still nothing; the task they post gives the latest text.
    paint();
    expect(result.current.doc).toBe(long);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.doc).toBe(long + 'ab');
    expect(renders()).toBe(before + 1);
    // Both keys are one step of the history, as when each was rendered.
    expect(result.current.history.undo()).toBe(long);
  });

  it('come at the latest after a short wait when no frame is painted (a hidden window)', () => {
    const { result } = mountTyped(long);
    act(() => result.current.commitTyped(long + 'a'));
    act(() => vi.advanceTimersByTime(99));
    expect(result.current.doc).toBe(long);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.doc).toBe(long + 'a');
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
      act(() => vi.advanceTimersByTime(200));
      expect(result.current.doc).toBe(set);
      unmount();
      vi.unstubAllGlobals();
    }
  });

  it('are given before a key or a press is handled, so a shortcut works on the latest text', () => {
    const { result } = mountTyped(long);
    act(() => result.current.commitTyped(long + 'a'));
    let seen = '';
    const onKey = () => (seen = result.current.doc);
    window.addEventListener('keydown', onKey);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true })));
    window.removeEventListener('keydown', onKey);
    expect(seen).toBe(long + 'a');
    act(() => result.current.commitTyped(long + 'ab'));
    act(() => void window.dispatchEvent(new Event('pointerdown')));
    expect(result.current.doc).toBe(long + 'ab');
  });

  it('are the text a save reads at every moment: waiting, given, undone, replaced', () => {
    const { result, paint } = mountTyped(long);
    expect(result.current.latestText()).toBe(long);
    act(() => result.current.commitTyped(long + 'a'));
    // The root component still renders the older text; a save must not.
    expect(result.current.doc).toBe(long);
    expect(result.current.latestText()).toBe(long + 'a');
    paint();
    act(() => vi.advanceTimersByTime(1));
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
