// The root component's operations on the document's content: the one funnel
// for text edits (applyEdit) and the copies for a publishing platform. They
// keep no state: the root component makes them anew on each render from the
// state of that render. Later operations (find, snippets, images, imports,
// assets) join them here.
import { parseBlocks, serializeBlocks } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import type { EditorSlot } from '../writing/editorHandle';
import type { TextEdit, TextSelection } from '../writing/textOperations';
import { hostAdapter } from '../host/hostAdapter';

export type CopySource = 'writing' | 'canvas';

/** A text operation: from the text and the selection to the edit, or none when nothing applies. */
export type EditOperation = (text: string, selection: TextSelection) => TextEdit | null;

export interface ContentOperationsInput {
  /** The live document text, not the deferred one; the canvas copies parse its blocks when asked. */
  doc: string;
  /** The current platform target as stored (an unknown id converts as weixin). */
  platformId: string;
  highlightThemeId: string;
  editor: EditorSlot;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
  /** Plain text onto the clipboard; the host adapter's by default. */
  copyText?: (text: string) => Promise<void>;
}

export interface ContentOperations {
  /** Runs the operation on the editor's text and selection and commits the result as one undo step. */
  applyEdit: (operation: EditOperation) => void;
  /** Copies the writing text or the publish blocks as the platform takes them; tells whether the clipboard took it. */
  copyForPlatform: (platformId: string, source: CopySource) => Promise<boolean>;
  /** The writing bar's copy: the current target, with a reminder about links for weixin. */
  copyWriting: () => Promise<boolean>;
  /** The publish bar's copy. */
  handleCopyCanvas: () => Promise<boolean>;
  /** The editor pane's button: the Markdown text as it stands. */
  copyMarkdownSource: () => Promise<boolean>;
}

function orEmpty(make: () => string): string {
  try {
    return make();
  } catch {
    return '';
  }
}

export const weixinLinkReminder = '已复制。提醒：公众号正文链接可能不能点，重要入口建议配个二维码（工具条「码」）';

export function createContentOperations(input: ContentOperationsInput): ContentOperations {
  const { doc, platformId, highlightThemeId, editor, commitDoc, setStatus } = input;
  const copyText = input.copyText ?? ((text: string) => hostAdapter.copyText(text));

  const copy = async (text: string, success: string): Promise<boolean> => {
    try {
      await copyText(text);
    } catch {
      setStatus('复制失败');
      return false;
    }
    setStatus(success);
    return true;
  };

  const applyEdit = (operation: EditOperation) => {
    const handle = editor.current;
    const el = handle?.el;
    if (!handle || !el) {
      handle?.focus();
      return;
    }
    const text = el.value;
    const edit = operation(text, { start: el.selectionStart, end: el.selectionEnd });
    if (!edit) return;
    // An edit that changes nothing brings no new text for a requested
    // selection to wait for: it lands at once.
    if (edit.text === text) {
      if (edit.cursor) {
        el.setSelectionRange(edit.cursor.start, edit.cursor.end);
        el.focus();
      }
      return;
    }
    if (edit.cursor) handle.setSelection(edit.cursor.start, edit.cursor.end);
    commitDoc(edit.text);
  };

  const copyForPlatform = (id: string, source: CopySource): Promise<boolean> => {
    const adapter = getPlatformAdapter(id);
    // The blocks of the live text, parsed only for a canvas copy.
    const blockText = () => serializeBlocks(parseBlocks(doc));
    const { delivery, name } = adapter.def;
    if (delivery === 'markdown') {
      return copy(source === 'writing' ? doc : blockText(), `已复制源码，粘贴到${name}编辑器即可`);
    }
    if (source === 'canvas') {
      const html = orEmpty(() => filterForPlatform(renderMarkdown(blockText()), id));
      return copy(html, `已按「${name}」复制推文排版 HTML`);
    }
    const html = withHighlightCss(orEmpty(() => adapter.adapt(renderMarkdown(doc))), highlightThemeId);
    return copy(html, `已按「${name}」复制排版 HTML`);
  };

  return {
    applyEdit,
    copyForPlatform,
    async copyWriting() {
      const ok = await copyForPlatform(platformId, 'writing');
      if (ok && platformId === 'weixin' && /https?:\/\//i.test(doc)) setStatus(weixinLinkReminder);
      return ok;
    },
    handleCopyCanvas: () => copyForPlatform(platformId, 'canvas'),
    copyMarkdownSource: () => copy(doc, '已复制 Markdown 源码'),
  };
}
