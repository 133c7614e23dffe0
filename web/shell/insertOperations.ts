// The content operations that bring something into the document from outside
// the editor: images (a file, a pipeline output, a QR code), an imported
// article, a link from the link dialog. None reports an insertion that did not
// happen: without an editor (the publish mode, the preview-only view) an
// image or an imported article goes to the end of the document and the status
// says so; a link, which belongs at the cursor, goes nowhere and the writer is
// told to put the cursor in the text.
import { parseBlocks, serializeBlocks } from '../blocks';
import { markdownLink } from '../publish/share/linkMarkdown';
import type { EditorSlot } from '../writing/editorHandle';
import { insertAsParagraph, insertAtSelection, type TextOperation } from '../writing/textOperations';
import { lineEndingOf, withLineEnding } from '../writing/lineEnding';
import { imageMarkdown, imageName, imagePathBreakText } from './imageLink';
import type { ShellMode } from './shellMode';

export const noCursorMessage = '先把光标放进正文';

/** The text with its trailing white space removed, a blank line, the piece and a line end (the text's own); the piece alone after a blank text. */
function appendedAtEnd(doc: string, piece: string): string {
  const kept = doc.replace(/\s+$/, '');
  return kept + withLineEnding((kept === '' ? '' : '\n\n') + piece + '\n', lineEndingOf(doc));
}

export interface InsertOperationsInput {
  /** The live document text. */
  doc: string;
  shellMode: ShellMode;
  setShellMode: (mode: ShellMode) => void;
  setImportOpen: (open: boolean) => void;
  editor: EditorSlot;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
}

export interface InsertOperations {
  /**
   * An image as a paragraph of its own after the cursor's line; in the publish mode an image block at the end; with no editor at the end of the
   * text (from the assistant mode, which shows no document, the writing mode is shown then). Answers the
   * outcome as the status line gives it, for a dialog over the page to show as well.
   */
  insertImage: (path: string) => string;
  /** A pipeline output at the end of the document, in the writing mode. */
  appendOutputImage: (path: string, name: string) => void;
  /** The import dialog's article at the cursor, or at the end without an editor, as one undo step; true when it went in (the dialog then closes). */
  insertImported: (markdown: string, sourceLabel: string) => boolean;
  /** The link dialog's link in place of the selection. */
  insertLink: (text: string, address: string) => void;
  /** The editor's selected text; empty without an editor. */
  selectedText: () => string;
}

export function createInsertOperations(input: InsertOperationsInput, applyEdit: (operation: TextOperation) => void): InsertOperations {
  const { doc, editor, commitDoc, setStatus } = input;

  const hasEditor = () => editor.current?.el != null;
  const insertAtCursor = (inserted: string, caretOffset?: number): boolean => {
    if (!hasEditor()) {
      setStatus(noCursorMessage);
      return false;
    }
    applyEdit((text, selection) => insertAtSelection(text, selection, inserted, caretOffset));
    return true;
  };

  return {
    insertImage(path) {
      const tell = (text: string) => {
        setStatus(text);
        return text;
      };
      const name = imageName(path);
      const piece = imageMarkdown(name, path);
      if (piece === null) return tell(imagePathBreakText);
      if (input.shellMode === 'publish') {
        // The blocks the reader makes of the image line are appended; each
        // keeps its source, so the line is written back exactly, its escapes
        // and angle brackets included.
        commitDoc(serializeBlocks([...parseBlocks(doc), ...parseBlocks(piece)]));
        return tell(`已插入图片「${name}」`);
      }
      if (input.shellMode === 'assistant') {
        // The workbench shows no document: the writer is taken to it.
        commitDoc(appendedAtEnd(doc, piece));
        input.setShellMode('writing');
        return tell(`已把图片「${name}」加到文档末尾，并切到了「文档」`);
      }
      if (hasEditor()) {
        // A paragraph of its own: glued to the caret's line it would change
        // that line (after a closing fence, the rest of the text became code).
        applyEdit((text, selection) => insertAsParagraph(text, selection, piece));
        return tell(`已插入图片「${name}」`);
      }
      commitDoc(appendedAtEnd(doc, piece));
      return tell(`没有打开的编辑器，已把图片「${name}」加到文档末尾`);
    },

    appendOutputImage(path, name) {
      const piece = imageMarkdown(name, path);
      if (piece === null) {
        setStatus(imagePathBreakText);
        return;
      }
      input.setShellMode('writing');
      commitDoc(appendedAtEnd(doc, piece));
      setStatus(`已把产物「${name}」加进文档末尾`);
    },

    insertImported(markdown, sourceLabel) {
      const body = markdown.replace(/[\r\n]+$/, '');
      if (body === '') return false;
      if (!hasEditor()) {
        // No caret to insert at (the publish mode's starter card, the
        // preview-only view): the article follows the document.
        commitDoc(appendedAtEnd(doc, body));
        input.setImportOpen(false);
        setStatus(`已导入到文档末尾（取自 ${sourceLabel}）`);
        return true;
      }
      // The caret lands on the first character of the article.
      insertAtCursor('\n\n' + body + '\n\n', 2);
      input.setImportOpen(false);
      setStatus(`已导入（取自 ${sourceLabel}）`);
      return true;
    },

    insertLink(text, address) {
      insertAtCursor(markdownLink(text, address));
    },

    selectedText() {
      const el = editor.current?.el;
      return el ? el.value.slice(el.selectionStart, el.selectionEnd) : '';
    },
  };
}
