// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { parseBlocks } from '../blocks';
import { useAssetList } from '../writing/assets/assetList';
import { builtinAssets, type Asset } from '../writing/assets/assets';
import { useDocumentEdits } from './documentEdits';
import { createAssetOperations, deleteAssetQuestion, replaceWithTemplateQuestion } from './assetOperations';
import { useUndoHistory } from './undoHistory';

beforeEach(() => localStorage.clear());

const template = builtinAssets[0];
const codeTs = builtinAssets.find((a) => a.id === 'sty-code-ts')!;

function setup(doc: string, dirty: boolean, answers: boolean[] = []) {
  const asked: string[] = [];
  const commits: string[] = [];
  const statuses: (string | null)[] = [];
  const setAssets = vi.fn();
  const ops = createAssetOperations({
    doc,
    dirty,
    commitDoc: (t) => commits.push(t),
    setStatus: (t) => statuses.push(t),
    setAssets,
    confirm: async (q) => (asked.push(q), answers.shift() ?? false),
  });
  return { ops, asked, commits, statuses, setAssets };
}

describe('applyAsset', () => {
  it('a template on a saved text is one undo step of its own, also right after typing', async () => {
    const { result } = renderHook(() => {
      const history = useUndoHistory('saved');
      return { history, edits: useDocumentEdits(() => {}, history) };
    });
    act(() => result.current.edits.commitDoc('saved, typed'));
    const { commitDoc, replaceDoc } = result.current.edits;
    const ops = createAssetOperations({ doc: 'saved, typed', dirty: false, commitDoc, replaceDoc, setStatus: () => {}, setAssets: () => {} });
    await act(() => ops.applyAsset(template, 'writing'));
    expect(result.current.history.text()).toBe(template.markdown);
    expect(result.current.history.undo()).toBe('saved, typed');
  });

  it.each([
    ['a dirty text asks; OK replaces', 'typed', true, [true], 1, true],
    ['a dirty text asks; Cancel leaves it', 'typed', true, [false], 1, false],
    ['a saved text is replaced without a question', 'saved', false, [], 0, true],
    ['a dirty blank text is replaced without a question', ' \n\u3000', true, [], 0, true],
  ])('writing: %s', async (_name, doc, dirty, answers, questions, replaced) => {
    const s = setup(doc, dirty, answers);
    expect(await s.ops.applyAsset(template, 'writing')).toBe(replaced);
    expect(s.asked).toEqual(Array(questions).fill(replaceWithTemplateQuestion));
    expect(s.commits).toEqual(replaced ? [template.markdown] : []);
    expect(s.statuses).toEqual(replaced ? [`已套用模板 ${template.name}`] : []);
  });

  it('canvas: never asks and appends 代码块（ts） as one ts code block after the last block', async () => {
    const s = setup('# 标题\n\n正文', true);
    await s.ops.applyAsset(codeTs, 'canvas');
    expect(s.asked).toEqual([]);
    const blocks = parseBlocks(s.commits[0]);
    expect(blocks.map((b) => b.type)).toEqual(['heading', 'paragraph', 'code']);
    expect(blocks[2].lang).toBe('ts');
    expect(s.commits[0]).toBe('# 标题\n\n正文\n\n' + codeTs.markdown);
    expect(s.statuses).toEqual([`已插入资产 ${codeTs.name}`]);
  });
});

describe('the shell list with delete and save', () => {
  function mountList(answers: boolean[]) {
    const asked: string[] = [];
    return {
      asked,
      hook: renderHook(() => {
        const list = useAssetList();
        const ops = createAssetOperations({
          doc: '正文',
          dirty: false,
          commitDoc: () => {},
          setStatus: () => {},
          setAssets: list.setAssets,
          confirm: async (q) => (asked.push(q), answers.shift() ?? false),
        });
        return { ...list, ops };
      }),
    };
  }
  const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');
  const user = (n: number): Asset => ({ id: `asset-template-${n}`, name: `t${n}`, kind: 'template', category: '工作', markdown: `m${n}` });

  it('after a restart numbers a new template after the stored ones; deleting it removes only it', async () => {
    localStorage.setItem('velmora-platform-template', JSON.stringify([user(1), user(2), { id: '', name: 'bad', markdown: 'x' }]));
    const { hook, asked } = mountList([true]);
    // Written back once at start: the element dropped on reading is gone, the style key holds an empty array.
    expect(stored('velmora-platform-template').map((a: Asset) => a.id)).toEqual(['asset-template-1', 'asset-template-2']);
    expect(stored('velmora-block-assets')).toEqual([]);
    act(() => hook.result.current.ops.saveAsAsset({ name: ' 新 ', kind: 'template', category: '', markdown: '正文' }));
    const made = hook.result.current.assets.at(-1)!;
    expect(made).toEqual({ id: 'asset-template-3', name: '新', kind: 'template', category: '未分类', markdown: '正文' });
    expect(stored('velmora-platform-template')).toHaveLength(3);
    await act(() => hook.result.current.ops.deleteAsset(made));
    expect(asked).toEqual([deleteAssetQuestion('新')]);
    expect(stored('velmora-platform-template').map((a: Asset) => a.id)).toEqual(['asset-template-1', 'asset-template-2']);
    expect(hook.result.current.assets).toHaveLength(10);
  });

  it('a refused delete keeps the asset', async () => {
    localStorage.setItem('velmora-platform-template', JSON.stringify([user(1)]));
    const { hook } = mountList([false]);
    expect(await act(() => hook.result.current.ops.deleteAsset(user(1)))).toBe(false);
    expect(hook.result.current.assets.map((a) => a.id)).toContain('asset-template-1');
  });
});
