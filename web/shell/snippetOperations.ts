// The root component's operations on the editor from the sidebar: the jump
// to an offset (the outline's, and the find bar's current hit), saving the
// selection or the fenced block around the caret as a snippet, and inserting
// a snippet at the caret.
import type { EditorSlot } from '../writing/editorHandle';
import { keepingLineEnding } from '../writing/lineEnding';
import { insertAtSelection } from '../writing/textOperations';
import { addSnippet, fenceBody, fenceInfo, fencedBlockAt, snippetMarkdown, snippetName, type CodeSnippet } from '../writing/snippets/snippets';

export const snippetHint = '先选中一段代码（或把光标放进 ``` 围栏里）再存';
export const emptySnippetText = '这段代码是空的，没有存';
export const noEditorForSnippet = '先把光标放进正文';

export interface SnippetOperationsInput {
  editor: EditorSlot;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
  /** Takes the list the store gave back. */
  setSnippets?: (list: CodeSnippet[]) => void;
}

export interface SnippetOperations {
  /**
   * Focuses the editor, selects [start, end] (an empty range at `start` by
   * default) and scrolls its screen line a third of the way down; wrapped
   * lines above it are measured. Without an editor nothing happens.
   */
  jumpToOffset: (start: number, end?: number) => void;
  saveSelectionAsSnippet: () => void;
  insertSnippet: (snippet: CodeSnippet) => void;
}

export function createSnippetOperations(input: SnippetOperationsInput): SnippetOperations {
  const { editor, commitDoc, setStatus } = input;

  const jumpToOffset = (start: number, end = start) => {
    const el = editor.current?.el;
    if (!el) return;
    el.focus();
    el.setSelectionRange(start, end);
    el.scrollToOffset(start);
  };

  const saveSelectionAsSnippet = () => {
    const el = editor.current?.el;
    if (!el) return;
    const text = el.value;
    let taken = text.slice(el.selectionStart, el.selectionEnd);
    if (taken.trim() === '') taken = fencedBlockAt(text, el.selectionStart);
    if (taken === '') {
      setStatus(snippetHint);
      return;
    }
    const code = fenceBody(taken);
    // A block with nothing between its fences would be dropped by the store;
    // saying "saved" then would be false.
    if (code === '') {
      setStatus(emptySnippetText);
      return;
    }
    input.setSnippets?.(addSnippet(snippetName(taken), fenceInfo(taken), code));
    setStatus('已存为代码片段');
  };

  const insertSnippet = (snippet: CodeSnippet) => {
    const handle = editor.current;
    const el = handle?.el;
    if (!handle || !el) {
      setStatus(noEditorForSnippet);
      return;
    }
    const inserted = '\n\n' + snippetMarkdown(snippet) + '\n';
    const edit = keepingLineEnding((text, selection) => insertAtSelection(text, selection, inserted))(el.value, { start: el.selectionStart, end: el.selectionEnd })!;
    handle.setSelection(edit.cursor!.start, edit.cursor!.end);
    commitDoc(edit.text);
    setStatus(`已插入片段「${snippet.name}」`);
  };

  return { jumpToOffset, saveSelectionAsSnippet, insertSnippet };
}
