// Stand-ins for the image insertion that the import work brings to the
// content operations; they go through the mounted
// editor and `applyEdit`, so the publish rail's dialogs already edit the text
// as one undo step.
import type { EditorSlot } from '../writing/editorHandle';
import { insertAtSelection } from '../writing/textOperations';
import type { ContentOperations } from './contentOperations';
import { imageMarkdown, imageName, imagePathBreakText } from './imageLink';
import type { ShellMode } from './shellMode';

/** Replaces the editor's selection by the piece, caret after it; false without a mounted editor. */
export function interimInsertAtSelection(piece: string, editor: EditorSlot, content: ContentOperations): boolean {
  if (!editor.current?.el) return false;
  content.applyEdit((text, selection) => insertAtSelection(text, selection, piece));
  return true;
}

export interface InterimImageInput {
  shellMode: ShellMode;
  doc: string;
  editor: EditorSlot;
  content: ContentOperations;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
}

function appendToDocument(doc: string, piece: string): string {
  return `${doc.replace(/\s+$/, '')}\n\n${piece}\n`;
}

// Without a text editor on the page (the assistant mode, a preview-only
// layout) there is no selection to insert at: the image goes to the end of
// the document, and the status says so.
export function interimInsertImage({ shellMode, doc, editor, content, commitDoc, setStatus }: InterimImageInput, path: string): void {
  const name = imageName(path);
  const piece = imageMarkdown(name, path);
  if (piece === null) {
    setStatus(imagePathBreakText);
    return;
  }
  if (shellMode === 'publish') {
    commitDoc(appendToDocument(doc, piece));
  } else if (!interimInsertAtSelection(piece, editor, content)) {
    commitDoc(appendToDocument(doc, piece));
    setStatus(`没有打开的编辑器，已把图片「${name}」加到文档末尾`);
    return;
  }
  setStatus(`已插入图片「${name}」`);
}
