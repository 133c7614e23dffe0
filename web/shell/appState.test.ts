// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { useDocumentEdits } from './appState';
import { useUndoHistory } from './undoHistory';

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
