// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  assetCategories,
  assetStats,
  builtinAssets,
  createAsset,
  loadUserAssets,
  mergeWithBuiltinAssets,
  normalizeAsset,
  searchAssets,
  type Asset,
} from './assets';

beforeEach(() => localStorage.clear());

const user = (id: string, more: Partial<Asset> = {}): Asset => ({ id, name: id, kind: 'template', category: '工作', markdown: 'x', ...more });

describe('built-in assets', () => {
  it('are the eight, in order, with their line counts and no final line feed', () => {
    expect(builtinAssets.map((a) => [a.id, a.kind, a.markdown.split('\n').length])).toEqual([
      ['tpl-tech-deep-dive', 'template', 25],
      ['tpl-tutorial', 'template', 25],
      ['tpl-weekly', 'template', 16],
      ['tpl-product-launch', 'template', 18],
      ['sty-headings', 'style', 7],
      ['sty-callouts', 'style', 15],
      ['sty-columns-11', 'style', 9],
      ['sty-code-ts', 'style', 5],
    ]);
    for (const a of builtinAssets) expect(a.markdown.endsWith('\n')).toBe(false);
  });

  it('assetStats of 标题三档 counts the visible units and the blocks', () => {
    expect(assetStats(builtinAssets.find((a) => a.name === '标题三档')!)).toBe('46 字 · 4 区块');
  });

  it('assetCategories gives each category once, sorted', () => {
    expect(assetCategories([...builtinAssets, user('asset-template-1')])).toEqual(['产品', '工作', '技术', '排版', '教程']);
  });
});

describe('reading and merging', () => {
  it.each([
    ['not a record', 'x', null],
    ['no id', { name: 'a', markdown: 'm' }, null],
    ['empty name', { id: 'i', name: '', markdown: 'm' }, null],
    ['blank Markdown', { id: 'i', name: 'a', markdown: ' \n\u3000' }, null],
    ['a name of spaces passes; unknown kind is a template; no category', { id: 'i', name: '  ', kind: 'x', markdown: 'm' }, { id: 'i', name: '  ', kind: 'template', category: '未分类', markdown: 'm' }],
    ['the builtin flag and other fields are dropped', { id: 'i', name: 'a', kind: 'style', category: 'c', markdown: 'm', builtin: true, extra: 1 }, { id: 'i', name: 'a', kind: 'style', category: 'c', markdown: 'm' }],
  ])('normalizeAsset: %s', (_name, raw, expected) => {
    expect(normalizeAsset(raw)).toEqual(expected);
  });

  it('an asset takes the kind of the key it was stored under', () => {
    localStorage.setItem('velmora-platform-template', JSON.stringify([{ id: 'a', name: 'A', kind: 'style', markdown: 'm', builtin: true }]));
    localStorage.setItem('velmora-block-assets', '{not json');
    expect(loadUserAssets('template')).toEqual([{ id: 'a', name: 'A', kind: 'template', category: '未分类', markdown: 'm' }]);
    expect(loadUserAssets('style')).toEqual([]);
  });

  it('a user asset with a built-in id takes its place, after the other built-ins', () => {
    const mine = user('tpl-weekly', { name: '我的周报' });
    const merged = mergeWithBuiltinAssets([mine]);
    expect(merged).toHaveLength(8);
    expect(merged.filter((a) => a.id === 'tpl-weekly')).toEqual([mine]);
    expect(merged.at(-1)).toBe(mine);
  });
});

describe('createAsset', () => {
  it.each([
    ['numbers after the largest of the same kind', [user('asset-template-1'), user('asset-template-2'), user('asset-style-9')], 'template', 'asset-template-3'],
    ['ignores ids that only look alike', [user('asset-template-2x'), user('asset-style-5')], 'template', 'asset-template-1'],
    ['counts past 2^53 without repeating an id', [user('asset-style-99999999999999999999')], 'style', 'asset-style-100000000000000000000'],
  ] as const)('%s', (_name, list, kind, id) => {
    expect(createAsset(list, { name: 'n', kind, category: 'c', markdown: 'm' }).id).toBe(id);
  });

  it('a blank name and category get their defaults; the Markdown stays as given', () => {
    expect(createAsset([], { name: '   ', kind: 'style', category: '  ', markdown: ' m\n' })).toEqual({
      id: 'asset-style-1',
      name: '未命名',
      kind: 'style',
      category: '未分类',
      markdown: ' m\n',
    });
  });
});

describe('searchAssets', () => {
  const list = [user('a', { name: 'weekly plan' }), user('b', { name: '周报', kind: 'style', markdown: '## Secret Word' }), user('c', { category: '产品' })];
  it.each([
    ['spaces find every asset of the kind', '   ', 'template', ['a', 'c']],
    ['capitals find small letters', 'WEEKLY', undefined, ['a']],
    ['the Markdown body is searched', 'secret word', undefined, ['b']],
    ['the category is searched', '产品', undefined, ['c']],
    ['the kind narrows', 'secret', 'template', []],
  ] as const)('%s', (_name, query, kind, ids) => {
    expect(searchAssets(list, query, kind).map((a) => a.id)).toEqual(ids);
  });
});
