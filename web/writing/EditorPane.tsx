// The editor pane of the writing layout: the Markdown editor and, in its
// top-right corner, the button that copies the whole Markdown source.
import type { TextChange } from './documentSync';
import type { EditorSlot } from './editorHandle';
import type { EditorPrefs } from './editorPrefs';
import { CopyButton } from './CopyButton';
import { MarkdownTextArea } from './MarkdownTextArea';

export interface EditorPaneProps {
  doc: string;
  onChange: (text: string, change: TextChange) => void;
  prefs: Pick<EditorPrefs, 'fontFamily' | 'fontSize' | 'maxWidth'>;
  editor: EditorSlot;
  /** The find bar stands above the editor: the button moves below it. */
  findOpen: boolean;
  onCopySource: () => void;
}

export function EditorPane({ doc, onChange, prefs, editor, findOpen, onCopySource }: EditorPaneProps) {
  return (
    <>
      <CopyButton title="一键复制整篇 Markdown 源码" tone="editor" topOffset={findOpen ? 48 : 8} onCopy={onCopySource} />
      <MarkdownTextArea
        value={doc}
        onChange={onChange}
        fontFamily={prefs.fontFamily}
        fontSize={prefs.fontSize}
        maxWidth={prefs.maxWidth}
        handleRef={editor}
      />
    </>
  );
}
