// Marks every find match in the editor, beside the current one (which the
// editor shows as its selection). The marks follow edits until the next set
// replaces them; an empty set removes them.
import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';

export interface MarkRange {
  start: number;
  end: number;
}

const setMarks = StateEffect.define<DecorationSet>();

const marks = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(value, tr) {
    let next = value.map(tr.changes);
    for (const effect of tr.effects) if (effect.is(setMarks)) next = effect.value;
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const look = EditorView.baseTheme({
  '.cm-findMatch': { backgroundColor: 'rgb(250 204 21 / 0.35)', borderRadius: '2px' },
});

const mark = Decoration.mark({ class: 'cm-findMatch' });

export function setFindMarks(view: EditorView, ranges: readonly MarkRange[]): void {
  if (view.state.field(marks, false) === undefined) {
    if (ranges.length === 0) return;
    // The editor takes the marks on first use only.
    view.dispatch({ effects: StateEffect.appendConfig.of([marks, look]) });
  }
  const length = view.state.doc.length;
  const set = Decoration.set(
    ranges.filter((r) => r.start < r.end && r.end <= length).map((r) => mark.range(r.start, r.end)),
    true,
  );
  view.dispatch({ effects: setMarks.of(set) });
}

/** The marked ranges, for tests. */
export function findMarkRanges(view: EditorView): MarkRange[] {
  const out: MarkRange[] = [];
  const set = view.state.field(marks, false);
  set?.between(0, view.state.doc.length, (from, to) => void out.push({ start: from, end: to }));
  return out;
}
