// The root component's operations on the document's content: the one funnel
// for text edits (applyEdit), the copies for a publishing platform, find and
// the toolbar item switch. They keep no state: the root component makes them
// anew on each render from the state of that render. The jump and the snippet
// operations (snippetOperations.ts), the asset operations (assetOperations.ts)
// and the insertions from outside the editor (images, imports, links;
// insertOperations.ts) join them here.
import type { Dispatch, SetStateAction } from 'react';
import { parseBlocks, serializeBlocks } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import type { EditorSlot } from '../writing/editorHandle';
import { conversionFits, convertedHtml, type MadeConversion } from '../writing/previewConversion';
import { localPictureCount } from '../writing/localImages';
import type { TextOperation } from '../writing/textOperations';
import { keepingLineEnding } from '../writing/lineEnding';
import { hostAdapter } from '../host/hostAdapter';
import { setFindMarks } from '../writing/find/findMarks';
import { saveToolbarConfig, toggledToolbarConfig, type ToolbarConfig } from '../writing/toolbar/toolbarConfig';
import type { Asset } from '../writing/assets/assets';
import type { CodeSnippet } from '../writing/snippets/snippets';
import { createAssetOperations, type AssetOperations } from './assetOperations';
import { createSnippetOperations, type SnippetOperations } from './snippetOperations';
import { createInsertOperations, type InsertOperations, type InsertOperationsInput } from './insertOperations';

export type CopySource = 'writing' | 'canvas';

export interface ContentOperationsInput extends InsertOperationsInput {
  /** The live document text, not the deferred one; the canvas copies parse its blocks when asked. */
  doc: string;
  /** The current platform target as stored (an unknown id converts as weixin). */
  platformId: string;
  highlightThemeId: string;
  /**
   * The preview's last conversion (HTML adapted for a platform, code in a
   * theme, from a text): a copy of that same text for that platform in that
   * theme takes it instead of rendering the text again, which for a long text
   * takes seconds.
   */
  preview?: MadeConversion;
  editor: EditorSlot;
  commitDoc: (text: string) => void;
  /** A replacement of the whole text (a template), as one undo step of its own; `commitDoc` when not given. */
  replaceDoc?: (text: string) => void;
  setStatus: (text: string | null) => void;
  /** Plain text onto the clipboard; the host adapter's by default. */
  copyText?: (text: string) => Promise<void>;
  /** HTML onto the clipboard, as its HTML flavour and as its text; the host adapter's by default. */
  copyHtml?: (html: string) => Promise<void>;
  /** The toolbar's shown items, held by the root component. */
  toolbarConfig?: ToolbarConfig;
  setToolbarConfig?: (config: ToolbarConfig) => void;
  /** The text differs from the last one read or written (false when not given). */
  dirty?: boolean;
  /** Questions; the host's message box by default. */
  confirm?: (question: string) => Promise<boolean>;
  /** Takes the snippet list that an add or remove gave back. */
  setSnippets?: (list: CodeSnippet[]) => void;
  /** Changes the shell's asset list. */
  setAssets?: Dispatch<SetStateAction<Asset[]>>;
}

export interface ContentOperations extends SnippetOperations, AssetOperations, InsertOperations {
  /** Runs the operation on the editor's text and selection and commits the result as one undo step. */
  applyEdit: (operation: TextOperation) => void;
  /** Copies the writing text or the publish blocks as the platform takes them; tells whether the clipboard took it. */
  copyForPlatform: (platformId: string, source: CopySource) => Promise<boolean>;
  /** The writing bar's copy: the current target, with a reminder about links for weixin. */
  copyWriting: () => Promise<boolean>;
  /** The publish bar's copy. */
  handleCopyCanvas: () => Promise<boolean>;
  /** The editor pane's button: the Markdown text as it stands. */
  copyMarkdownSource: () => Promise<boolean>;
  /**
   * Selects the match in the editor without taking the focus (the find field
   * keeps it; the editor draws its selection anyway) and scrolls its line, as
   * laid out, a third of the way down.
   */
  showFindMatch: (hit: FindHit) => void;
  /** Marks all matches in the editor; none removes the marks. */
  markFindHits: (hits: readonly FindHit[]) => void;
  /** Shows or hides a toolbar item, at once and stored. */
  toggleToolbarItem: (id: string) => void;
}

function orEmpty(make: () => string): string {
  try {
    return make();
  } catch {
    return '';
  }
}

/** A match of the find bar: offsets into the document text, end exclusive. */
export interface FindHit {
  start: number;
  end: number;
}

export const findHitLimit = 5000;

// Where the lowered text is longer than the text: one character whose lower
// case has more code units ("İ" lowers to two). Offsets in the lowered text,
// with the matching range of the text.
interface CaseShifts {
  lowStarts: number[];
  lowEnds: number[];
  starts: number[];
  ends: number[];
}

// Lower case never shortens a character, so a piece whose lowered length is
// its own holds no shift and is skipped whole; the rest are walked by code
// point. Pieces end before a low surrogate so no pair is cut.
function caseShifts(text: string): CaseShifts {
  const shifts: CaseShifts = { lowStarts: [], lowEnds: [], starts: [], ends: [] };
  const piece = 256;
  let low = 0;
  for (let from = 0; from < text.length; ) {
    let to = Math.min(text.length, from + piece);
    const unit = text.charCodeAt(to - 1);
    if (to < text.length && unit >= 0xd800 && unit <= 0xdbff) to += 1;
    const chunk = text.slice(from, to);
    if (chunk.toLowerCase().length === chunk.length) {
      low += chunk.length;
      from = to;
      continue;
    }
    for (let at = from; at < to; ) {
      const cp = text.codePointAt(at)!;
      const size = cp > 0xffff ? 2 : 1;
      const lowered = text.slice(at, at + size).toLowerCase().length;
      if (lowered !== size) {
        shifts.lowStarts.push(low);
        shifts.lowEnds.push(low + lowered);
        shifts.starts.push(at);
        shifts.ends.push(at + size);
      }
      low += lowered;
      at += size;
    }
    from = to;
  }
  return shifts;
}

// The last shift that begins at or before the lowered offset, or -1.
function shiftAt(shifts: CaseShifts, low: number): number {
  let lo = 0;
  let hi = shifts.lowStarts.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (shifts.lowStarts[mid]! <= low) {
      found = mid;
      lo = mid + 1;
    } else hi = mid - 1;
  }
  return found;
}

// A match that begins or ends inside a lowered character covers the whole
// character.
function textStart(shifts: CaseShifts, low: number): number {
  const k = shiftAt(shifts, low);
  if (k < 0) return low;
  if (low < shifts.lowEnds[k]!) return shifts.starts[k]!;
  return shifts.ends[k]! + (low - shifts.lowEnds[k]!);
}

function textEnd(shifts: CaseShifts, lowEnd: number): number {
  const k = shiftAt(shifts, lowEnd - 1);
  if (k < 0) return lowEnd;
  if (lowEnd - 1 < shifts.lowEnds[k]!) return shifts.ends[k]!;
  return shifts.ends[k]! + (lowEnd - shifts.lowEnds[k]!);
}

/**
 * The find bar's matches: the lowered query sought in the lowered text from
 * the start, each search resuming after the previous match (no overlaps),
 * at most 5,000. Offsets are the document's, also after a character whose
 * lower case is longer than itself.
 */
export function findHits(text: string, query: string, limit = findHitLimit): FindHit[] {
  const hits: FindHit[] = [];
  if (query === '') return hits;
  const low = text.toLowerCase();
  const q = query.toLowerCase();
  const step = q.length;
  if (low.length === text.length) {
    for (let at = low.indexOf(q); at !== -1 && hits.length < limit; at = low.indexOf(q, at + step)) hits.push({ start: at, end: at + step });
    return hits;
  }
  const shifts = caseShifts(text);
  for (let at = low.indexOf(q); at !== -1 && hits.length < limit; at = low.indexOf(q, at + step)) {
    hits.push({ start: textStart(shifts, at), end: textEnd(shifts, at + step) });
  }
  return hits;
}

export const weixinLinkReminder = '已复制。提醒：公众号正文链接可能不能点，重要入口建议配个二维码（工具条「码」）';

/** Said after an HTML copy whose pictures include files of this machine; empty when there are none. */
export function localPicturesNote(count: number): string {
  return count > 0 ? `（${count} 张本地图片不会跟着过去：平台读不到本机文件，粘贴后请在平台编辑器里重新上传）` : '';
}

export function createContentOperations(input: ContentOperationsInput): ContentOperations {
  const { doc, platformId, highlightThemeId, editor, commitDoc, setStatus } = input;
  const copyText = input.copyText ?? ((text: string) => hostAdapter.copyText(text));
  const copyHtml = input.copyHtml ?? ((html: string) => hostAdapter.copyHtml(html));

  const put = async (text: string, write: (text: string) => Promise<void>, success: string): Promise<boolean> => {
    try {
      await write(text);
    } catch {
      setStatus('复制失败');
      return false;
    }
    setStatus(success);
    return true;
  };
  const copy = (text: string, success: string): Promise<boolean> => put(text, copyText, success);

  const applyEdit = (operation: TextOperation) => {
    const handle = editor.current;
    const el = handle?.el;
    if (!handle || !el) {
      handle?.focus();
      return;
    }
    const text = el.value;
    const edit = keepingLineEnding(operation)(text, { start: el.selectionStart, end: el.selectionEnd });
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

  const writingHtml = (id: string): string =>
    conversionFits(input.preview, doc, id, highlightThemeId) ? input.preview.html : convertedHtml(doc, id, highlightThemeId);

  // Markdown goes as text; HTML as the clipboard's HTML flavour with the same
  // source as its text, and the status says how many pictures stay behind
  // (`note`, which the writing bar's reminder keeps).
  const copyPlatform = async (id: string, source: CopySource): Promise<{ ok: boolean; note: string }> => {
    const adapter = getPlatformAdapter(id);
    // The blocks of the live text, parsed only for a canvas copy.
    const blockText = () => serializeBlocks(parseBlocks(doc));
    const { delivery, name } = adapter.def;
    if (delivery === 'markdown') {
      return { ok: await put(source === 'writing' ? doc : blockText(), copyText, `已复制源码，粘贴到${name}编辑器即可`), note: '' };
    }
    const html =
      source === 'canvas'
        ? orEmpty(() => filterForPlatform(renderMarkdown(blockText()), id))
        : withHighlightCss(writingHtml(id), highlightThemeId);
    const note = localPicturesNote(localPictureCount(html));
    const success = source === 'canvas' ? `已按「${name}」复制推文排版 HTML` : `已按「${name}」复制排版 HTML`;
    return { ok: await put(html, copyHtml, success + note), note };
  };
  const copyForPlatform = async (id: string, source: CopySource): Promise<boolean> => (await copyPlatform(id, source)).ok;

  return {
    ...createSnippetOperations(input),
    ...createAssetOperations({ ...input, dirty: input.dirty ?? false, setAssets: input.setAssets ?? (() => {}) }),
    ...createInsertOperations(input, applyEdit),
    applyEdit,
    copyForPlatform,
    async copyWriting() {
      const { ok, note } = await copyPlatform(platformId, 'writing');
      // The reminder takes the status; a note about pictures left behind stays with it.
      if (ok && platformId === 'weixin' && /https?:\/\//i.test(doc)) setStatus(weixinLinkReminder + note);
      return ok;
    },
    handleCopyCanvas: () => copyForPlatform(platformId, 'canvas'),
    copyMarkdownSource: () => copy(doc, '已复制 Markdown 源码'),
    showFindMatch(hit) {
      const el = editor.current?.el;
      if (!el) return;
      el.setSelectionRange(hit.start, hit.end);
      el.scrollToOffset(hit.start);
    },
    markFindHits(hits) {
      const el = editor.current?.el;
      if (el) setFindMarks(el.view, hits);
    },
    toggleToolbarItem(id) {
      if (!input.toolbarConfig || !input.setToolbarConfig) return;
      const next = toggledToolbarConfig(input.toolbarConfig, id);
      input.setToolbarConfig(next);
      saveToolbarConfig(next);
    },
  };
}
