// The editor's extensions: line feeds as the only line separator, the key
// rules as the first keymap, the library's own caret moves and selection
// extension, no history of its own (undo belongs to the shell), no keymap
// that edits beyond the rules, CR LF line ends kept in the text but not
// shown, and the look of the old text area.
import {
  deleteCharBackward,
  deleteCharForward,
  deleteGroupBackward,
  deleteGroupForward,
  deleteLineBoundaryBackward,
  deleteLineBoundaryForward,
  deleteToLineEnd,
  insertNewlineAndIndent,
  splitLine,
  standardKeymap,
  transposeChars,
} from '@codemirror/commands';
import { EditorSelection, EditorState, Prec, type Extension, type Transaction, type TransactionSpec } from '@codemirror/state';
import {
  Decoration,
  drawSelection,
  EditorView,
  highlightSpecialChars,
  keymap,
  MatchDecorator,
  placeholder,
  ViewPlugin,
  WidgetType,
  type DecorationSet,
  type ViewUpdate,
} from '@codemirror/view';
import { differingRange } from './documentSync';
import { applyKeyRule } from './keyRules';
import { editInLineEnding, withLineEnding, type LineEnding } from './lineEnding';
import { editorLineHeight } from './editorPrefs';

export const editorPlaceholder = '在这里写 Markdown';

// The key rules look at the lines around the selection only, so a key costs
// the same in a short note and in a long book.
// WebKitGTK names Shift+Tab "Unidentified" (the key sends ISO_Left_Tab);
// its code still says Tab.
export function ruleKeyName(event: Pick<KeyboardEvent, 'key' | 'code' | 'keyCode'>): string {
  if (event.key === 'Unidentified' && (event.code === 'Tab' || event.keyCode === 9)) return 'Tab';
  return event.key;
}

// The document's line end, read from its first line: a CR LF file's Enter,
// list items and pasted lines end in CR LF too.
export function documentLineEnding(state: EditorState): LineEnding {
  return state.doc.lines > 1 && state.doc.line(1).text.endsWith('\r') ? '\r\n' : '\n';
}

function runKeyRule(view: EditorView, event: KeyboardEvent): boolean {
  const key = ruleKeyName(event);
  if (key !== 'Tab' && key !== 'Enter') return false;
  // The key belongs to the input method while it composes: the Enter that
  // commits Chinese text must not add a list item.
  if (view.composing || event.isComposing || event.keyCode === 229) return false;
  const { state } = view;
  const main = state.selection.main;
  const from = state.doc.lineAt(main.from).from;
  const to = state.doc.lineAt(main.to).to;
  const local = state.doc.sliceString(from, to);
  const ending = documentLineEnding(state);
  const ruleKey = { key, shiftKey: event.shiftKey };
  const edit = editInLineEnding(local, { start: main.from - from, end: main.to - from }, (text, selection) => applyKeyRule(text, selection, ruleKey), ending);
  if (edit === null) {
    if (key !== 'Enter') return false;
    // Left to the engine, Enter sometimes inserts two line feeds.
    view.dispatch(state.replaceSelection(ending), { scrollIntoView: true, userEvent: 'input' });
    return true;
  }
  const range = differingRange(local, edit.text);
  const spec: TransactionSpec = { scrollIntoView: true, userEvent: 'input' };
  if (range) spec.changes = { from: from + range.from, to: from + range.to, insert: range.insert };
  if (edit.cursor) spec.selection = EditorSelection.single(from + edit.cursor.start, from + edit.cursor.end);
  view.dispatch(spec);
  return true;
}

const keyRules = Prec.highest(keymap.of([{ any: runKeyRule }]));

// The engine's own moves run on the lines drawn, a screen or so around the
// caret: Ctrl+End left the caret mid-document. The library's moves know the
// whole document. Its editing bindings stay out: what a key writes is the
// key rules' and the engine's typing, so Backspace deletes one character as
// the writer expects and the shell records every change.
const editingCommands = new Set<unknown>([
  insertNewlineAndIndent,
  deleteCharBackward,
  deleteCharForward,
  deleteGroupBackward,
  deleteGroupForward,
  deleteLineBoundaryBackward,
  deleteLineBoundaryForward,
  deleteToLineEnd,
  splitLine,
  transposeChars,
]);
export const navigationKeymap = standardKeymap.filter((binding) => !editingCommands.has(binding.run));
const navigation = keymap.of(navigationKeymap);

// The engine's own undo would change the text behind the shell's history.
const noEngineHistory = EditorView.domEventHandlers({
  beforeinput(event) {
    if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
      event.preventDefault();
      return true;
    }
    return false;
  },
});

// Pasted and dropped text takes the document's line end, as typed text does.
const plainLineFeeds = EditorView.clipboardInputFilter.of((text, state) => withLineEnding(text.replace(/\r\n?/g, '\n'), documentLineEnding(state)));

class LoneReturn extends WidgetType {
  override eq(): boolean {
    return true;
  }
  override toDOM(): HTMLElement {
    const span = document.createElement('span');
    span.className = 'cm-loneReturn';
    span.textContent = '\u240d';
    span.title = '回车符 (CR)';
    return span;
  }
}

const hiddenReturn = Decoration.replace({});
const loneReturn = Decoration.replace({ widget: new LoneReturn() });

// A key's marks are found again on the lines it changed only; the rest are
// moved with the change. Built anew over the whole visible text, they cost a
// scan of every screen's text per key and a new set the view compared in full.
// What a CR is depends on the character after it, which an edit reaches only
// on the CR's own line (its line break included), and those lines are scanned again.
const returnFinder = new MatchDecorator({
  regexp: /\r/g,
  decorate(add, from, to, _match, view) {
    // A CR before a line feed is the line end of a CR LF file.
    add(from, to, view.state.doc.sliceString(to, to + 1) === '\n' ? hiddenReturn : loneReturn);
  },
});

/** The marks of CR characters: hidden before a line feed, shown alone. */
export const returnMarks = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = returnFinder.createDeco(view);
    }
    update(update: ViewUpdate) {
      this.decorations = returnFinder.updateDeco(update, this.decorations);
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    provide: (plugin) => EditorView.atomicRanges.of((view) => view.plugin(plugin)?.decorations ?? Decoration.none),
  },
);

// A caret after the hidden CR of a CR LF line end moves in front of it, so
// what is typed at a line's end goes before its line end.
function beforeHiddenReturn(state: EditorState, pos: number): number {
  if (pos === 0 || pos >= state.doc.length) return pos;
  return state.doc.sliceString(pos - 1, pos + 1) === '\r\n' ? pos - 1 : pos;
}

const caretBeforeLineEnd = EditorState.transactionFilter.of((tr: Transaction) => {
  if (!tr.selection) return tr;
  const state = tr.state;
  const sel = tr.newSelection;
  let moved = false;
  const ranges = sel.ranges.map((range) => {
    const anchor = beforeHiddenReturn(state, range.anchor);
    const head = beforeHiddenReturn(state, range.head);
    if (anchor === range.anchor && head === range.head) return range;
    moved = true;
    return EditorSelection.range(anchor, head);
  });
  if (!moved) return tr;
  return [tr, { selection: EditorSelection.create(ranges, sel.mainIndex), sequential: true }];
});

// Control characters are shown as marks; CR has its own handling above.
const specialChars = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u00ad\u061c\u200b\u200e\u200f\u2028\u2029\u202d\u202e\u2066\u2067\u2069\ufeff\ufff9-\ufffc]/g;

const baseLook = EditorView.theme({
  '&': { height: '100%', backgroundColor: 'transparent', color: 'inherit' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { overflow: 'auto' },
  '.cm-content': { padding: '16px 20px', caretColor: 'currentColor' },
  '.cm-line': { padding: '0' },
  '.cm-placeholder': { color: 'var(--color-ink-muted, #8a8f98)' },
  '.cm-loneReturn': { color: '#c2410c', fontSize: '0.8em' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'currentColor' },
  // Drawn also while the focus is elsewhere: a find match stays visible while
  // the writer types in the find field.
  '.cm-selectionLayer .cm-selectionBackground': { background: 'rgb(113 113 122 / 0.28) !important' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground': { background: 'rgb(37 99 235 / 0.25) !important' },
});

// The caret blinks once the writer stops, and stays steady while keys come
// (the library restarts its blink on every key anyway). A blink animation
// kept running while typing cost the page a style pass in every frame: about
// a third of the engine's extra work per key against the bare view (measured
// in a trace of 40 keys at 1 MB).
export const caretBlinkAfterMs = 600;
const blinking = 'cm-caretBlinking';

// One timer a pause, not one a key: a key only notes the time, and a timer
// that comes too early waits out the rest of the pause.
const idleBlink = ViewPlugin.fromClass(
  class {
    private timer: ReturnType<typeof setTimeout> | null = null;
    private lastActive = 0;
    private blinks = false;
    constructor(private readonly view: EditorView) {
      this.restart();
    }
    update(update: ViewUpdate) {
      if (update.selectionSet || update.docChanged || update.focusChanged) this.restart();
    }
    private layer(): Element | null {
      return this.view.scrollDOM.querySelector('.cm-cursorLayer');
    }
    private restart() {
      this.lastActive = Date.now();
      if (this.blinks) {
        this.blinks = false;
        this.layer()?.classList.remove(blinking);
      }
      this.timer ??= setTimeout(this.rested, caretBlinkAfterMs);
    }
    private readonly rested = () => {
      const left = this.lastActive + caretBlinkAfterMs - Date.now();
      if (left > 0) {
        this.timer = setTimeout(this.rested, left);
        return;
      }
      this.timer = null;
      this.blinks = true;
      this.layer()?.classList.add(blinking);
    };
    destroy() {
      if (this.timer !== null) clearTimeout(this.timer);
    }
  },
);

const idleBlinkLook = EditorView.theme({
  // The library's blink, at its own rate, only while the caret rests.
  '&.cm-focused > .cm-scroller > .cm-cursorLayer.cm-caretBlinking': { animationDuration: '1200ms !important' },
});

/** The font, size and line height of the text, for the editor's compartment. */
export function fontLook(fontFamily: string, fontSize: number): Extension {
  return EditorView.theme({
    '.cm-scroller': { fontFamily, fontSize: `${fontSize}px`, lineHeight: String(editorLineHeight) },
  });
}

export interface EditorSetupOptions {
  /** Called after every change of the document made in the editor (typed or by a key rule). */
  onUpdate: (update: ViewUpdate) => void;
  /**
   * Stands in for the drawn caret and selection (`drawnSelection()`) until the
   * caller fills it: a long document's editor opens without the focus, so its
   * first frame shows neither, and the layers would only add a layout of the
   * text to that frame.
   */
  selectionSlot?: Extension;
}

/** The caret and selection the editor draws itself, with the caret's idle blink. */
export function drawnSelection(): Extension {
  return [drawSelection({ cursorBlinkRate: 0 }), idleBlink];
}

export function editorExtensions({ onUpdate, selectionSlot }: EditorSetupOptions): Extension[] {
  return [
    EditorState.lineSeparator.of('\n'),
    keyRules,
    navigation,
    noEngineHistory,
    plainLineFeeds,
    returnMarks,
    caretBeforeLineEnd,
    highlightSpecialChars({ specialChars }),
    selectionSlot ?? drawnSelection(),
    idleBlinkLook,
    EditorView.lineWrapping,
    placeholder(editorPlaceholder),
    EditorView.contentAttributes.of({ spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off', 'aria-label': 'Markdown 正文' }),
    baseLook,
    EditorView.updateListener.of(onUpdate),
  ];
}
