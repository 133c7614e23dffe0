// What the shell and the writing tools hold of the mounted editor: the handle
// with focus and the pending selection, and `el`, the editor as the text area
// its callers knew (text, selection, scrolling, line height), backed by the view.
import { EditorSelection } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { TextSelection } from './textOperations';

export interface EditorElement {
  /** The whole text, as the shell's document holds it. */
  readonly value: string;
  readonly selectionStart: number;
  readonly selectionEnd: number;
  /** Shows the selection (drawn even while the focus is elsewhere, as in the find field); takes no focus. */
  setSelectionRange(start: number, end: number): void;
  /** Focuses the editor and selects the whole text. */
  select(): void;
  focus(): void;
  /** The vertical scroll offset in px. */
  scrollTop: number;
  /** The visible height in px. */
  readonly clientHeight: number;
  readonly scrollHeight: number;
  /** The height of one line in px: 1.75 times the font size. */
  readonly lineHeight: number;
  /**
   * Scrolls so that the screen line holding the offset stands a third of the
   * way down. Wrapped lines above it are measured, not counted as one.
   */
  scrollToOffset(offset: number): void;
  /** The view itself, for decorations (find) and measurements. */
  readonly view: EditorView;
}

export interface EditorHandle {
  /** Gives the editor the keyboard focus. */
  focus(): void;
  /** The editor while it is mounted, else null. */
  readonly el: EditorElement | null;
  /**
   * Requests a selection that lands, with the focus, once the editor shows
   * the next text the shell passes in; a later request replaces it.
   */
  setSelection(start: number, end: number): void;
}

/** The slot in which the mounted editor puts its handle. */
export interface EditorSlot {
  current: EditorHandle | null;
}

function clampTo(view: EditorView, offset: number): number {
  return Math.max(0, Math.min(view.state.doc.length, offset));
}

export function selectionOf(view: EditorView): TextSelection {
  const main = view.state.selection.main;
  return { start: main.from, end: main.to };
}

export function selectRange(view: EditorView, start: number, end: number): void {
  view.dispatch({ selection: EditorSelection.single(clampTo(view, start), clampTo(view, end)) });
}

export function createEditorElement(view: EditorView, text: () => string, fontSize: () => number): EditorElement {
  return {
    get value() {
      return text();
    },
    get selectionStart() {
      return view.state.selection.main.from;
    },
    get selectionEnd() {
      return view.state.selection.main.to;
    },
    setSelectionRange: (start, end) => selectRange(view, start, end),
    select() {
      view.focus();
      view.dispatch({ selection: EditorSelection.single(0, view.state.doc.length) });
    },
    focus: () => view.focus(),
    get scrollTop() {
      return view.scrollDOM.scrollTop;
    },
    set scrollTop(value: number) {
      view.scrollDOM.scrollTop = value;
    },
    get clientHeight() {
      return view.scrollDOM.clientHeight;
    },
    get scrollHeight() {
      return view.scrollDOM.scrollHeight;
    },
    get lineHeight() {
      return fontSize() * 1.75;
    },
    scrollToOffset(offset) {
      const pos = clampTo(view, offset);
      view.dispatch({ effects: EditorView.scrollIntoView(pos, { y: 'start', yMargin: view.scrollDOM.clientHeight / 3 }) });
    },
    view,
  };
}
