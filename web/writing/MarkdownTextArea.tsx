// The editor of writing mode. It owns no copy of the document beyond what the
// view needs: the shell passes the text in as `value` and gets every change
// back through `onChange`, with the new text derived from the old one and the
// change, so a keystroke costs the same in a short note and in a 1 MB book.
import { Compartment, EditorSelection, EditorState, Transaction } from '@codemirror/state';
import { EditorView, type ViewUpdate } from '@codemirror/view';
import { type MutableRefObject, type RefObject, useLayoutEffect, useRef } from 'react';
import { applyChanges, differingRange, EditedText, exactChange, flatText, type TextChange } from './documentSync';
import { createEditorElement, type EditorHandle, type EditorSlot } from './editorHandle';
import { drawnSelection, editorExtensions, fontLook } from './editorSetup';
import { setMountedEditor } from './mountedEditor';
import { afterNextPaint } from '../shell/firstPaint';
import { shortDocument } from './previewRender';
import type { TextSelection } from './textOperations';

export interface MarkdownTextAreaProps {
  value: string;
  /** The complete new text after every change made in the editor, and the range that changed. */
  onChange: (text: string, change: TextChange) => void;
  fontFamily: string;
  fontSize: number;
  /** Pixels; 0 means no limit. */
  maxWidth: number;
  handleRef: EditorSlot;
}

// Marks the transactions that show a text the shell passed in, so they are
// not reported back as edits.
const fromShell = Transaction.userEvent.of('velmora.shell');

// A long document's focus waits this long at most for its first frame; a
// window that paints no frame (hidden) then gets it with the next one it paints.
const longestFocusWaitMs = 100;

export function MarkdownTextArea({ value, onChange, fontFamily, fontSize, maxWidth, handleRef }: MarkdownTextAreaProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const live = useRef({ value, onChange, fontSize, handleRef });
  live.current = { value, onChange, fontSize, handleRef };
  // The text the view shows, as one string: kept by applying each change to it.
  const text = useRef<EditedText | null>(null);
  text.current ??= new EditedText(value);
  const pending = useRef<TextSelection | null>(null);
  const font = useRef(new Compartment());

  useLayoutEffect(
    () => mountView({ host, view, live, text, pending, font, fontFamily, fontSize }),
    // The view lives as long as the component; later props reach it below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  // A text from the shell (undo, an opened file, a command) replaces only the
  // range that differs, so the caret and the scroll position stay; then a
  // requested selection lands, in the text it was requested for.
  useLayoutEffect(() => {
    const current = view.current;
    const edited = text.current;
    if (!current || !edited) return;
    if (value !== edited.value) {
      const range = differingRange(edited.value, value);
      edited.reset(value);
      if (range) current.dispatch({ changes: range, annotations: fromShell });
    }
    const selection = pending.current;
    if (selection) {
      pending.current = null;
      const length = current.state.doc.length;
      current.focus();
      // A caret at the very start (a file just opened) shows the text's top,
      // its margin included, not only the first line somewhere on screen.
      const atTop = selection.end === 0;
      current.dispatch({
        selection: EditorSelection.single(Math.min(selection.start, length), Math.min(selection.end, length)),
        scrollIntoView: !atTop,
      });
      if (atTop) current.scrollDOM.scrollTop = 0;
    }
  }, [value]);

  // The view is made with the font it shows first; only a later change reconfigures it.
  const shownFont = useRef({ fontFamily, fontSize });
  useLayoutEffect(() => {
    if (shownFont.current.fontFamily === fontFamily && shownFont.current.fontSize === fontSize) return;
    shownFont.current = { fontFamily, fontSize };
    view.current?.dispatch({ effects: font.current.reconfigure(fontLook(fontFamily, fontSize)) });
  }, [fontFamily, fontSize]);

  return (
    <div className="flex h-full w-full justify-center" data-testid="markdown-editor">
      <div ref={host} className="h-full w-full min-w-0" style={maxWidth > 0 ? { maxWidth } : undefined} />
    </div>
  );
}

interface MountRefs {
  host: RefObject<HTMLDivElement | null>;
  view: MutableRefObject<EditorView | null>;
  live: MutableRefObject<{ value: string; onChange: MarkdownTextAreaProps['onChange']; fontSize: number; handleRef: EditorSlot }>;
  text: MutableRefObject<EditedText | null>;
  pending: MutableRefObject<TextSelection | null>;
  font: MutableRefObject<Compartment>;
  fontFamily: string;
  fontSize: number;
}

// Made outside the component, so the view's handle and cleanup close over
// these refs only: made inside, they would keep the first render's call
// alive, and with it the text the editor was opened with.
function mountView({ host, view, live, text, pending, font, fontFamily, fontSize }: MountRefs) {
  const edited = text.current!;
  edited.reset(live.current.value);
  pending.current = null;
  const onUpdate = (update: ViewUpdate) => {
    if (!update.docChanged || update.transactions.some((tr) => tr.isUserEvent('velmora.shell'))) return;
    // A selection requested for the shell's next text does not apply to
    // one the writer has typed since.
    pending.current = null;
    const before = edited.value;
    const ranges: { from: number; to: number; insert: string }[] = [];
    update.changes.iterChanges((from, to, _fromB, _toB, insert) => void ranges.push({ from, to, insert: flatText(insert) }));
    if (ranges.length === 1 && update.changes.length === before.length) {
      // A keystroke: the new text is derived without reading the old one.
      const { from, to, insert } = ranges[0]!;
      const removed = edited.replace(from, to, insert);
      live.current.onChange(edited.value, exactChange(before, from, to, insert, removed));
      return;
    }
    const next = applyChanges(before, update.changes);
    edited.reset(next.text);
    if (next.change) live.current.onChange(next.text, next.change);
  };
  const long = edited.value.length > shortDocument;
  // A long document's caret and selection layers come in the frame after its first, where its focus comes.
  const selection = new Compartment();
  const created = new EditorView({
    parent: host.current!,
    state: EditorState.create({
      doc: edited.value,
      extensions: [
        editorExtensions({ onUpdate, selectionSlot: selection.of(long ? [] : drawnSelection()) }),
        font.current.of(fontLook(fontFamily, fontSize)),
      ],
    }),
  });
  view.current = created;
  // A document on screen takes the keys at once; a long one right after
  // its first frame. Taken here, the focus makes the page work out its
  // style and layout early and again for the selection it draws, inside
  // the frame the writer waits for; a frame later it costs that frame
  // nothing. It is not taken from a field focused in between.
  const focusedAtMount = document.activeElement;
  const takeFocus = () => {
    const now = document.activeElement;
    if (now === focusedAtMount || now === null || now === document.body) created.focus();
  };
  let cancelFocus = () => {};
  if (long) {
    // In the next frame's callbacks, so it also waits for the tasks queued
    // behind the first frame (the held panes' mount among them).
    let frame: number | undefined;
    const withSelection = () => {
      created.dispatch({ effects: selection.reconfigure(drawnSelection()) });
      takeFocus();
    };
    const cancelWait = afterNextPaint(() => {
      if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(withSelection);
      else withSelection();
    }, longestFocusWaitMs);
    cancelFocus = () => {
      cancelWait();
      if (frame !== undefined) cancelAnimationFrame(frame);
    };
  } else created.focus();
  const handle: EditorHandle = {
    focus: () => created.focus(),
    el: createEditorElement(created, () => edited.value, () => live.current.fontSize),
    setSelection(start, end) {
      pending.current = { start: Math.min(start, end), end: Math.max(start, end) };
    },
  };
  const slot = live.current.handleRef;
  slot.current = handle;
  setMountedEditor(handle);
  return () => {
    cancelFocus();
    if (slot.current === handle) slot.current = null;
    setMountedEditor(null);
    view.current = null;
    created.destroy();
  };
}
