// @vitest-environment jsdom
import { EditorState, type ChangeSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { allowLayoutlessEditor } from './editor.test-util';
import { returnMarks } from './editorSetup';

beforeAll(allowLayoutlessEditor);

const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function viewOf(doc: string): EditorView {
  const view = new EditorView({ parent: document.body, state: EditorState.create({ doc, extensions: [EditorState.lineSeparator.of('\n'), returnMarks] }) });
  views.push(view);
  return view;
}

// Each mark as "at:hidden" or "at:shown" (a lone CR's widget).
function marksOf(view: EditorView): string[] {
  const out: string[] = [];
  const set = view.plugin(returnMarks)!.decorations;
  for (let it = set.iter(); it.value; it.next()) out.push(`${it.from}-${it.to}:${it.value.spec.widget ? 'shown' : 'hidden'}`);
  return out;
}

describe('CR marks', () => {
  it('hides the CR of a CR LF line end and shows a lone one', () => {
    expect(marksOf(viewOf('a\r\nb\rc\r'))).toEqual(['1-2:hidden', '4-5:shown', '6-7:shown']);
  });

  // Kept up through each edit, the marks are those a view opened on the new text finds.
  it.each<[string, string, ChangeSpec]>([
    ['a letter typed on a line with a CR', 'ab\r\ncd\re', { from: 6, insert: 'x' }],
    ['a line feed typed after a lone CR', 'a\rb', { from: 2, insert: '\n' }],
    ['a letter typed between CR and line feed', 'a\r\nb', { from: 2, insert: 'x' }],
    ['the line feed after a CR deleted', 'a\r\nb\r\nc', { from: 2, to: 3 }],
    ['the CR of a line end deleted', 'a\r\nb', { from: 1, to: 2 }],
    ['a line start after a CR LF edited', 'a\r\nXb', { from: 3, to: 4 }],
    ['lines with CRs pasted', 'x\ny', { from: 1, insert: '\r\n1\r2\r\n' }],
    ['two places edited at once', 'a\r\nb\r\nc\rd', [{ from: 2, to: 3 }, { from: 8, insert: '\n' }]],
    ['a stretch across CR LF line ends replaced', 'a\r\nb\r\nc\r\nd', { from: 1, to: 8, insert: '\rz' }],
    ['the whole text replaced', 'a\r\nb', { from: 0, to: 4, insert: '\r\r\n\n\r' }],
  ])('%s', (_name, doc, changes) => {
    const view = viewOf(doc);
    view.dispatch({ changes });
    const text = view.state.doc.toString();
    expect(marksOf(view)).toEqual(marksOf(viewOf(text)));
  });
});
