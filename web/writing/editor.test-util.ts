// Reaching the mounted editor from component tests: jsdom lays nothing out,
// so the view's measurements get empty rectangles.
import type { EditorView } from '@codemirror/view';
import { act } from '@testing-library/react';
import { mountedEditor } from './mountedEditor';

export function allowLayoutlessEditor(): void {
  const rect = () => ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON: () => ({}) });
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = rect as () => DOMRect;
}

export function editorView(): EditorView {
  const el = mountedEditor()?.el;
  if (!el) throw new Error('no editor is mounted');
  return el.view;
}

/** The text the mounted editor shows, or null when none is mounted. */
export function editorText(): string | null {
  const el = mountedEditor()?.el;
  return el ? el.view.state.doc.toString() : null;
}

/** Replaces the whole text as typing would (a user input event). */
export function typeWholeText(text: string): void {
  act(() => {
    const view = editorView();
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: 'input.type' });
  });
}
