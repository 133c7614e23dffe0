// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { storageKeys } from '../../host/storage';
import type { ShellMode } from '../../shell/shellMode';
import { loadLocalVersions, type LocalVersion } from '../../writing/versions';
import { normalizeProductDetail, productDetailMarkdown, type ProductDetail } from './productDetail';
import { detailMessages, useProductDetailLoader } from './useProductDetailLoader';

const historyKey = storageKeys.velmoraDetailHistory;
const nameOf = (path: string | null) => (path === null ? '未命名.md' : path.split('/').pop()!);

// The parts of the root component the loader talks to, as plain state.
function useFakeShell(start: { doc: string; path: string | null; untitles?: boolean }) {
  const [doc, setDoc] = useState(start.doc);
  const [filePath, setFilePath] = useState(start.path);
  const [versions, setVersions] = useState<LocalVersion[]>([]);
  const [mode, setMode] = useState<ShellMode>('writing');
  const [aiOpen, setAiOpen] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const loader = useProductDetailLoader({
    doc,
    fileName: nameOf(filePath),
    filePath,
    commitDoc: setDoc,
    // The root component's: the replaced file is left, the text is untitled.
    replaceDocument: start.untitles
      ? (text) => {
          setFilePath(null);
          setDoc(text);
        }
      : undefined,
    setShellMode: setMode,
    setVersions,
    aiPanelOpen: aiOpen,
    setAiPanelOpen: setAiOpen,
    setCanvasSelectedId: setSelected,
    setStatus,
  });
  const open = (path: string, text: string) => {
    setFilePath(path);
    setDoc(text);
  };
  return { loader, doc, open, setDoc, filePath, versions, mode, aiOpen, setAiOpen, selected, status };
}

function mount(doc = '# 旧稿\n\n正文', path: string | null = '/notes/a.md') {
  return renderHook(() => useFakeShell({ doc, path }));
}

const withImage = normalizeProductDetail({ title: '保温杯', price: '59', description: '大容量', imageSrc: '/img/cup.png' });
const noImage = normalizeProductDetail({ title: '台灯', price: '129', description: '护眼' });

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('handleDetailReady', () => {
  it('keeps the open text as a version, replaces the document and goes to publish mode', () => {
    const { result } = mount();
    act(() => result.current.loader.handleDetailReady(withImage, ''));
    expect(result.current.doc).toBe(productDetailMarkdown(withImage));
    expect(result.current.mode).toBe('publish');
    expect(result.current.versions.map((v) => [v.name, v.content])).toEqual([['a.md', '# 旧稿\n\n正文']]);
    expect(loadLocalVersions('/notes/a.md')).toHaveLength(1);
    expect(result.current.status).toBe(detailMessages.loaded);
    expect(result.current.aiOpen).toBe(false);
    expect(result.current.loader.detailBrief).toBeNull();
  });

  it('a detail without a picture opens the image panel with the prompt; a note goes in brackets', () => {
    const { result } = mount();
    act(() => result.current.loader.handleDetailReady(noImage, '来自生成历史'));
    expect(result.current.aiOpen).toBe(true);
    expect(result.current.loader.detailBrief).toBe('商品图：台灯。护眼，干净背景、主体居中、柔和布光、真实质感、不要文字与水印');
    expect(result.current.status).toBe('已载入 5 个区块（来自生成历史）' + detailMessages.imageMissing);
  });

  it('the panel already open keeps its purpose: the prompt waits, and the panel opens again for it when closed', () => {
    const { result } = mount();
    act(() => result.current.setAiOpen(true));
    act(() => result.current.loader.handleDetailReady(noImage));
    expect(result.current.doc).toBe(productDetailMarkdown(noImage));
    expect(result.current.loader.detailBrief).toBeNull();
    expect(result.current.aiOpen).toBe(true);
    expect(result.current.status).toBe(detailMessages.loaded + detailMessages.imageWaiting);
    act(() => result.current.loader.closeAiPanel());
    expect(result.current.aiOpen).toBe(true);
    expect(result.current.loader.detailBrief).toBe('商品图：台灯。护眼，干净背景、主体居中、柔和布光、真实质感、不要文字与水印');
    // That opening closed: nothing waits any more.
    act(() => result.current.loader.closeAiPanel());
    expect(result.current.aiOpen).toBe(false);
    expect(result.current.loader.detailBrief).toBeNull();
  });

  it('the detail replaces the file as the root component does it: the text is untitled, the file\'s text kept as its version', () => {
    const { result } = renderHook(() => useFakeShell({ doc: '# 旧稿', path: '/notes/a.md', untitles: true }));
    act(() => result.current.loader.handleDetailReady(withImage));
    expect([result.current.doc, result.current.filePath]).toEqual([productDetailMarkdown(withImage), null]);
    expect(loadLocalVersions('/notes/a.md').map((v) => v.content)).toEqual(['# 旧稿']);
  });

  it('a result that lands after another document was opened works on that document', () => {
    const { result } = mount();
    const lateReady = result.current.loader.handleDetailReady;
    act(() => result.current.open('/notes/b.md', 'B 的正文'));
    act(() => lateReady(withImage));
    expect(loadLocalVersions('/notes/a.md')).toEqual([]);
    expect(loadLocalVersions('/notes/b.md').map((v) => [v.name, v.content])).toEqual([['b.md', 'B 的正文']]);
    expect(result.current.filePath).toBe('/notes/b.md');
    expect(result.current.doc).toBe(productDetailMarkdown(withImage));
  });

  it('adds no version over an equal newest one; a second detail keeps the first one as a version', () => {
    const { result } = mount();
    act(() => result.current.loader.handleDetailReady(withImage));
    act(() => result.current.loader.handleDetailReady(withImage));
    expect(loadLocalVersions('/notes/a.md')).toHaveLength(2);
    act(() => result.current.loader.handleDetailReady(noImage));
    const contents = loadLocalVersions('/notes/a.md').map((v) => v.content);
    expect(contents).toEqual([productDetailMarkdown(withImage), '# 旧稿\n\n正文']);
  });

  it('two results in one tick: the second keeps the first as a version', () => {
    const { result } = mount();
    act(() => {
      result.current.loader.handleDetailReady(withImage);
      result.current.loader.handleDetailReady(noImage);
    });
    expect(result.current.doc).toBe(productDetailMarkdown(noImage));
    expect(loadLocalVersions('/notes/a.md').map((v) => v.content)).toEqual([productDetailMarkdown(withImage), '# 旧稿\n\n正文']);
  });
});

describe('handleUseAsProductImage', () => {
  const loadThenUse = (detail: ProductDetail, path: string) => {
    const hook = mount();
    act(() => hook.result.current.loader.handleDetailReady(detail));
    act(() => hook.result.current.loader.handleUseAsProductImage(path));
    return hook.result;
  };

  it('fills the empty image of a fresh detail, keeps its caption, selects it and closes the panel', () => {
    const result = loadThenUse(noImage, '/out/lamp.png');
    expect(result.current.doc.split('\n')[0]).toBe('![台灯](/out/lamp.png)');
    expect(result.current.selected).toBe('image-1');
    expect(result.current.status).toBe(detailMessages.filled);
    expect(result.current.aiOpen).toBe(false);
    expect(result.current.loader.detailBrief).toBeNull();
  });

  it.each([
    ['a blank caption becomes 商品图', '![ ]()\n\n正文', '/o/x.png', '![商品图](/o/x.png)\n\n正文', 'image-1'],
    ['the first of two empty images', '段落\n\n![一]()\n\n![二]()', '/o/x.png', '段落\n\n![一](/o/x.png)\n\n![二]()', 'image-2'],
    ['no empty image: appended', '![满](/a.png)\n\n段落', '/o/x.png', '![满](/a.png)\n\n段落\n\n![商品图](/o/x.png)', null],
    // Written as every picture address is: it renders, and the block model reads it as the image.
    ['a path with a space and brackets', '![]()', '/o/a (1) <x>.png', '![商品图](</o/a (1%29 \\<x\\>.png>)', 'image-1'],
  ])('%s', (_, doc, path, expected, selected) => {
    const { result } = mount(doc);
    act(() => result.current.loader.handleUseAsProductImage(path));
    expect(result.current.doc).toBe(expected);
    expect(result.current.selected).toBe(selected);
    expect(result.current.status).toBe(selected ? detailMessages.filled : detailMessages.appended);
  });

  it.each([['/o/a\nb.png'], ['  ']])('a path the image line cannot hold (%j) writes nothing', (path) => {
    const { result } = mount('![]()');
    act(() => result.current.setAiOpen(true));
    act(() => result.current.loader.handleUseAsProductImage(path));
    expect(result.current.doc).toBe('![]()');
    expect(result.current.status).toBe(detailMessages.unusablePath);
    expect(result.current.aiOpen).toBe(true);
  });
});

describe('history', () => {
  const stored = () => JSON.parse(localStorage.getItem(historyKey) ?? 'null');

  it('is read once, normalised, and written back at start', () => {
    localStorage.setItem(historyKey, JSON.stringify([{ at: 3, detail: { title: ' 甲 ' }, sentence: ' 一 ', id: 'detail-4' }, 'junk']));
    const { result } = mount();
    expect(result.current.loader.detailHistory.map((e) => e.id)).toEqual(['detail-4']);
    expect(Object.keys(stored()[0])).toEqual(['id', 'sentence', 'detail', 'at']);
    expect(stored()[0].detail.title).toBe('甲');
  });

  // The start writes back only what differs from the normalised form: a
  // store that holds it already is not written in the first frame.
  it.each([
    ['the normalised form', false, JSON.stringify([{ id: 'detail-4', sentence: '一', detail: normalizeProductDetail({ title: '甲' }), at: 3 }])],
    ['nothing', true, null],
    ['an older form', true, JSON.stringify([{ at: 3, detail: { title: '甲' }, sentence: '一', id: 'detail-4' }])],
  ])('a start over %s writes the history back: %s', (_what, written, text) => {
    if (text !== null) localStorage.setItem(historyKey, text);
    const writes: string[] = [];
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key: string, value: string) {
      if (key === historyKey) writes.push(value);
      setItem.call(this, key, value);
    };
    try {
      mount();
    } finally {
      Storage.prototype.setItem = setItem;
    }
    expect(writes.length > 0).toBe(written);
    const entries = text === null ? [] : [{ id: 'detail-4', sentence: '一', detail: JSON.parse(JSON.stringify(normalizeProductDetail({ title: '甲' }))), at: 3 }];
    expect(stored()).toEqual(entries);
  });

  it('an unreadable store starts empty', () => {
    localStorage.setItem(historyKey, '{not json');
    const { result } = mount();
    expect(result.current.loader.detailHistory).toEqual([]);
    expect(stored()).toEqual([]);
  });

  it('two records in one tick both land, newest first, and are stored', () => {
    const { result } = mount();
    act(() => {
      result.current.loader.recordDetail('一句', withImage);
      result.current.loader.recordDetail('二句', noImage);
    });
    expect(result.current.loader.detailHistory.map((e) => [e.id, e.sentence])).toEqual([
      ['detail-2', '二句'],
      ['detail-1', '一句'],
    ]);
    expect(stored().map((e: { id: string }) => e.id)).toEqual(['detail-2', 'detail-1']);
  });
});
