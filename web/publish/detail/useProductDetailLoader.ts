// The state around the one-sentence generator and the loading of its result:
// the open document is kept as a local version, replaced by the detail's five
// blocks and shown in publish mode; a detail without a picture opens the image
// panel with a ready prompt, and a picture made there fills the empty slot.
// The panel keeps the purpose it was opened for: when it is already open, the
// prompt waits until it closes, and the panel then opens again for the
// picture.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { createBlock, parseBlocks, patchBlock, pictureDestination, serializeBlocks, type Block } from '../../blocks';
import { storageGetJson, storageKeys, storageSetJson } from '../../host/storage';
import type { ShellMode } from '../../shell/shellMode';
import { addLocalVersion, type LocalVersion } from '../../writing/versions';
import {
  addDetailHistory,
  normalizeDetailHistory,
  storedDetailHistory,
  type DetailHistoryEntry,
} from './detailHistory';
import { normalizeProductDetail, productDetailMarkdown, type ProductDetail } from './productDetail';
import { firstEmptyImageBlock, productImagePrompt } from './productImage';

type Setter<T> = Dispatch<SetStateAction<T>>;

export interface ProductDetailLoaderInput {
  doc: string;
  fileName: string;
  filePath: string | null;
  commitDoc: (text: string) => void;
  /**
   * The whole text replaced by the detail; the root component makes the
   * document untitled, so the next save never lands in the replaced file.
   * `commitDoc` when not given.
   */
  replaceDocument?: (text: string) => void;
  setShellMode: (mode: ShellMode) => void;
  setVersions: (versions: LocalVersion[]) => void;
  /** Whether the image panel is open now. */
  aiPanelOpen?: boolean;
  setAiPanelOpen: (open: boolean) => void;
  setCanvasSelectedId: (id: string | null) => void;
  setStatus: (text: string | null) => void;
  /** The local-version store; the writing tools' own by default. */
  addLocalVersion?: (path: string | null, content: string, name: string) => LocalVersion[];
}

export interface ProductDetailLoader {
  detailOpen: boolean;
  setDetailOpen: Setter<boolean>;
  detailBrief: string | null;
  setDetailBrief: Setter<string | null>;
  detailDraft: string;
  setDetailDraft: Setter<string>;
  llmFromDetail: boolean;
  setLlmFromDetail: Setter<boolean>;
  detailHistory: DetailHistoryEntry[];
  setDetailHistory: Setter<DetailHistoryEntry[]>;
  handleDetailReady: (detail: ProductDetail, note?: string | null) => void;
  handleUseAsProductImage: (path: string) => void;
  recordDetail: (sentence: string, detail: ProductDetail) => void;
  /** The image panel's close: it opens again for a detail's picture that waited meanwhile. */
  closeAiPanel: () => void;
}

export const detailMessages = Object.freeze({
  loaded: '已载入 5 个区块：商品图 / 标题 / 价格 / 描述 / 链接',
  imageMissing: '\u3000商品图空着：提示词已填好，点「生成」出图，或选一张本机图片',
  imageWaiting: '\u3000商品图空着：AI 出图面板正开着，没改它的用途；关掉后会带着填好的提示词再打开',
  filled: '已填进商品图区块',
  appended: '没有空图位，已在末尾新增一张商品图',
  unusablePath: '这张图的路径里有换行，放不进图片区块：换个文件名再试',
});

export const productImageAlt = '商品图';

export function loadedStatus(note: string | null | undefined, imageMissing: boolean, panelBusy = false): string {
  const head = typeof note === 'string' && note !== '' ? `已载入 5 个区块（${note}）` : detailMessages.loaded;
  if (!imageMissing) return head;
  return head + (panelBusy ? detailMessages.imageWaiting : detailMessages.imageMissing);
}

function readStoredHistory(): DetailHistoryEntry[] {
  return normalizeDetailHistory(storageGetJson<unknown>(storageKeys.velmoraDetailHistory, []));
}

export function useProductDetailLoader(input: ProductDetailLoaderInput): ProductDetailLoader {
  const [detailOpen, setDetailOpen] = useState(false);
  const [detailBrief, setDetailBrief] = useState<string | null>(null);
  const [detailDraft, setDetailDraft] = useState('');
  const [llmFromDetail, setLlmFromDetail] = useState(false);
  const [detailHistory, setDetailHistory] = useState(readStoredHistory);
  // A detail's picture prompt that came while the panel was open for something else.
  const waitingBrief = useRef<string | null>(null);

  // A generation can end long after it began: its callbacks read the document
  // open at the moment they run, never the one of the render that made them.
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });

  // At start (so the stored form is the normalised one, unless it is already) and after every change.
  useEffect(() => {
    storageSetJson(storageKeys.velmoraDetailHistory, storedDetailHistory(detailHistory), { unlessHeld: true });
  }, [detailHistory]);

  /** Commits, and lets a second call in the same tick see the text it left. */
  const commit = useCallback((text: string) => {
    latest.current.commitDoc(text);
    latest.current = { ...latest.current, doc: text };
  }, []);

  const handleDetailReady = useCallback(
    (raw: ProductDetail, note?: string | null) => {
      const now = latest.current;
      const detail = normalizeProductDetail(raw);
      const record = now.addLocalVersion ?? addLocalVersion;
      now.setVersions(record(now.filePath, now.doc, now.fileName));
      const text = productDetailMarkdown(detail);
      (now.replaceDocument ?? now.commitDoc)(text);
      latest.current = { ...latest.current, doc: text, filePath: now.replaceDocument ? null : now.filePath };
      now.setShellMode('publish');
      const imageMissing = detail.imageSrc.trim() === '';
      const panelBusy = imageMissing && now.aiPanelOpen === true;
      if (panelBusy) {
        waitingBrief.current = productImagePrompt(detail);
      } else if (imageMissing) {
        waitingBrief.current = null;
        setDetailBrief(productImagePrompt(detail));
        now.setAiPanelOpen(true);
      }
      now.setStatus(loadedStatus(note, imageMissing, panelBusy));
    },
    [commit],
  );

  const handleUseAsProductImage = useCallback(
    (path: string) => {
      const now = latest.current;
      // Written as every picture address is; only a line break cannot be.
      const src = typeof path === 'string' && path.trim() !== '' ? pictureDestination(path) : null;
      if (!src) {
        now.setStatus(detailMessages.unusablePath);
        return;
      }
      // The blocks of the text open now, with the ids the shell gives them: a
      // list handed in could be stale, or empty where the shell parses none.
      const blocks = parseBlocks(now.doc);
      const slot = firstEmptyImageBlock(blocks);
      if (slot) {
        const patch: Partial<Block> = { src };
        if ((slot.alt ?? '').trim() === '') patch.alt = productImageAlt;
        commit(serializeBlocks(patchBlock(blocks, slot.id, patch)));
        now.setCanvasSelectedId(slot.id);
        now.setStatus(detailMessages.filled);
      } else {
        const image: Block = { ...createBlock('image'), src, alt: productImageAlt };
        commit(serializeBlocks([...blocks, image]));
        now.setStatus(detailMessages.appended);
      }
      now.setAiPanelOpen(false);
      setDetailBrief(null);
      waitingBrief.current = null;
    },
    [commit],
  );

  const closeAiPanel = useCallback(() => {
    const waiting = waitingBrief.current;
    waitingBrief.current = null;
    setDetailBrief(waiting);
    // A waiting prompt opens the panel again: a new opening, for the picture.
    latest.current.setAiPanelOpen(waiting !== null);
  }, []);

  const recordDetail = useCallback((sentence: string, detail: ProductDetail) => {
    const at = Date.now();
    setDetailHistory((entries) => addDetailHistory(entries, sentence, detail, at).entries);
  }, []);

  return {
    detailOpen,
    setDetailOpen,
    detailBrief,
    setDetailBrief,
    detailDraft,
    setDetailDraft,
    llmFromDetail,
    setLlmFromDetail,
    detailHistory,
    setDetailHistory,
    handleDetailReady,
    handleUseAsProductImage,
    recordDetail,
    closeAiPanel,
  };
}
