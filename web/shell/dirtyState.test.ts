// @vitest-environment jsdom
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDirty, type RecordedEdit } from './dirtyState';
import { applyChange, type TextChange } from './textChange';

describe('useDirty across edits', () => {
  function track(initial: string, diskText: string) {
    const props = { doc: initial, diskText, lastEdit: null as RecordedEdit | null };
    const hook = renderHook((p: typeof props) => useDirty(p.doc, p.diskText, p.lastEdit), { initialProps: props });
    let doc = initial;
    let disk = diskText;
    return {
      type(change: TextChange) {
        const before = doc;
        doc = applyChange(doc, change);
        hook.rerender({ doc, diskText: disk, lastEdit: { before, after: doc, change } });
        return hook.result.current;
      },
      // A load, an undo: no edit recorded.
      replace(text: string, newDisk = disk) {
        doc = text;
        disk = newDisk;
        hook.rerender({ doc, diskText: disk, lastEdit: null });
        return hook.result.current;
      },
      now: () => hook.result.current,
    };
  }

  it('follows typing away from the disk text and back to it', () => {
    const t = track('abc def', 'abc def');
    expect(t.now()).toBe(false);
    expect(t.type({ from: 3, to: 3, insert: 'x' })).toBe(true);
    expect(t.type({ from: 3, to: 4, insert: '' })).toBe(false);
    // Same length as the disk text, different letters.
    expect(t.type({ from: 0, to: 1, insert: 'z' })).toBe(true);
    expect(t.type({ from: 0, to: 1, insert: 'a' })).toBe(false);
    expect(t.replace('abc dex')).toBe(true);
    expect(t.replace('abc def')).toBe(false);
  });

  it('a new disk text is compared, whatever the last edit was', () => {
    const t = track('one', 'one');
    expect(t.type({ from: 3, to: 3, insert: '!' })).toBe(true);
    // Saved: the disk text is now the document's text.
    expect(t.replace('one!', 'one!')).toBe(false);
    expect(t.type({ from: 0, to: 0, insert: '#' })).toBe(true);
  });
});
