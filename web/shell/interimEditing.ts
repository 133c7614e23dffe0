// Stand-ins for the content operations that the editor and the import work
// bring (applyEdit, insertImage, copyForPlatform and its two callers), so the
// publish rail and its dialogs work on the interim text area until then.
import { serializeBlocks, type Block } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import { hostAdapter } from '../host/hostAdapter';
import type { DeliveryCopies } from './delivery';
import { imageMarkdown, imageName, imagePathBreakText } from './imageLink';
import type { ShellMode } from './shellMode';

const editorSelector = 'textarea[aria-label="Markdown 正文"]';

function editorArea(): HTMLTextAreaElement | null {
  return document.querySelector<HTMLTextAreaElement>(editorSelector);
}

export function interimSelectedText(): string {
  const area = editorArea();
  return area ? area.value.slice(area.selectionStart, area.selectionEnd) : '';
}

/** Replaces the text area's selection by the piece, caret after it; false without a text area. */
export function interimInsertAtSelection(piece: string, commitDoc: (text: string) => void): boolean {
  const area = editorArea();
  if (!area) return false;
  const { selectionStart: start, selectionEnd: end, value } = area;
  commitDoc(value.slice(0, start) + piece + value.slice(end));
  const caret = start + piece.length;
  requestAnimationFrame(() => {
    area.focus();
    area.setSelectionRange(caret, caret);
  });
  return true;
}

export interface InterimImageInput {
  shellMode: ShellMode;
  doc: string;
  commitDoc: (text: string) => void;
  setStatus: (text: string | null) => void;
}

function appendToDocument(doc: string, piece: string): string {
  return `${doc.replace(/\s+$/, '')}\n\n${piece}\n`;
}

// Without a text editor on the page (the assistant mode, a preview-only
// layout) there is no selection to insert at: the image goes to the end of
// the document, and the status says so.
export function interimInsertImage({ shellMode, doc, commitDoc, setStatus }: InterimImageInput, path: string): void {
  const name = imageName(path);
  const piece = imageMarkdown(name, path);
  if (piece === null) {
    setStatus(imagePathBreakText);
    return;
  }
  if (shellMode === 'publish') {
    commitDoc(appendToDocument(doc, piece));
  } else if (!interimInsertAtSelection(piece, commitDoc)) {
    commitDoc(appendToDocument(doc, piece));
    setStatus(`没有打开的编辑器，已把图片「${name}」加到文档末尾`);
    return;
  }
  setStatus(`已插入图片「${name}」`);
}

export interface InterimCopyInput {
  doc: string;
  blocks: readonly Block[];
  platformId: string;
  highlightThemeId: string;
  setStatus: (text: string | null) => void;
}

function orEmpty(make: () => string): string {
  try {
    return make();
  } catch {
    return '';
  }
}

export function interimCopies({ doc, blocks, platformId, highlightThemeId, setStatus }: InterimCopyInput): DeliveryCopies {
  const copy = async (text: string, success: string) => {
    try {
      await hostAdapter.copyText(text);
    } catch {
      setStatus('复制失败');
      return false;
    }
    setStatus(success);
    return true;
  };
  const copyForPlatform = (id: string, source: 'writing' | 'canvas') => {
    const adapter = getPlatformAdapter(id);
    const { delivery, name } = adapter.def;
    if (delivery === 'markdown') return copy(source === 'writing' ? doc : serializeBlocks(blocks), `已复制源码，粘贴到${name}编辑器即可`);
    if (source === 'canvas') return copy(orEmpty(() => filterForPlatform(renderMarkdown(serializeBlocks(blocks)), id)), `已按「${name}」复制推文排版 HTML`);
    return copy(withHighlightCss(orEmpty(() => adapter.adapt(renderMarkdown(doc))), highlightThemeId), `已按「${name}」复制排版 HTML`);
  };
  return {
    copyForPlatform,
    async copyWriting() {
      const ok = await copyForPlatform(platformId, 'writing');
      if (ok && platformId === 'weixin' && /https?:\/\//i.test(doc)) {
        setStatus('已复制。提醒：公众号正文链接可能不能点，重要入口建议配个二维码（工具条「码」）');
      }
      return ok;
    },
    handleCopyCanvas: () => copyForPlatform(platformId, 'canvas'),
  };
}
