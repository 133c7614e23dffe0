// The editor pane of the writing layout: the find bar while it is open, the
// Markdown editor and, in its top-right corner, the button that copies the
// whole Markdown source.
import type { ReactNode } from 'react';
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
  /** The find bar, drawn above the editor while it is open. */
  findBar?: ReactNode;
}

export function EditorPane({ doc, onChange, prefs, editor, findOpen, onCopySource, findBar }: EditorPaneProps) {
  return (
    <div className="flex h-full flex-col">
      {findOpen && findBar}
      <CopyButton title="一键复制整篇 Markdown 源码" tone="editor" topOffset={findOpen ? 48 : 8} onCopy={onCopySource} />
      <div className="min-h-0 flex-1">
        <MarkdownTextArea
          value={doc}
          onChange={onChange}
          fontFamily={prefs.fontFamily}
          fontSize={prefs.fontSize}
          maxWidth={prefs.maxWidth}
          handleRef={editor}
        />
      </div>
    </div>
  );
}
