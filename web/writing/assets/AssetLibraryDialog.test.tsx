// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AssetLibraryDialog, assetPreview, type AssetLibraryDialogProps } from './AssetLibraryDialog';
import { builtinAssets, type Asset } from './assets';

afterEach(cleanup);

const mine: Asset = { id: 'asset-style-1', name: '我的样式', kind: 'style', category: '私藏', markdown: '> 引用' };

function open(over: Partial<AssetLibraryDialogProps> = {}) {
  const props: AssetLibraryDialogProps = {
    assets: [...builtinAssets, mine],
    initialKind: 'template',
    currentMarkdown: '# 正文',
    onPick: vi.fn(),
    onDelete: vi.fn(),
    onCreate: vi.fn(),
    onClose: vi.fn(),
    ...over,
  };
  const view = render(<AssetLibraryDialog {...props} />);
  const cards = () => [...document.querySelectorAll('[data-asset-id]')].map((c) => c.getAttribute('data-asset-id'));
  return { props, view, cards };
}

const kindButton = (label: string) => within(screen.getByRole('dialog')).getAllByRole('button', { name: label })[0];
const chip = (name: string) => within(screen.getByTestId('asset-categories')).getByRole('button', { name });

describe('AssetLibraryDialog', () => {
  it.each([
    ['template', ['tpl-tech-deep-dive', 'tpl-tutorial', 'tpl-weekly', 'tpl-product-launch']],
    ['all', [...builtinAssets.map((a) => a.id), 'asset-style-1']],
  ] as const)('opened with %s shows those kinds; the form starts at 模板', (initialKind, ids) => {
    const { cards } = open({ initialKind });
    expect(cards()).toEqual(ids);
    fireEvent.click(screen.getByText('另存为资产'));
    expect((screen.getByLabelText('资产类型') as HTMLSelectElement).value).toBe('template');
    expect(document.activeElement).toBe(screen.getByPlaceholderText('搜名称、分类、正文'));
  });

  it('a kind switch clears the category; typing keeps both filters; hidden kinds still give chips', () => {
    const { cards } = open({ initialKind: 'all' });
    fireEvent.click(chip('排版'));
    expect(cards()).toEqual(['sty-headings', 'sty-callouts', 'sty-columns-11', 'sty-code-ts']);
    fireEvent.change(screen.getByPlaceholderText('搜名称、分类、正文'), { target: { value: 'TS' } });
    expect(cards()).toEqual(['sty-code-ts']);
    fireEvent.change(screen.getByPlaceholderText('搜名称、分类、正文'), { target: { value: '' } });
    fireEvent.click(kindButton('模板'));
    expect(chip('排版').getAttribute('aria-pressed')).toBe('false');
    // 私藏 belongs to a style, hidden by the template filter.
    fireEvent.click(chip('私藏'));
    expect(cards()).toEqual([]);
    expect(screen.getByText('没有匹配的资产。换个词，或者把当前正文「另存为资产」。')).toBeTruthy();
    fireEvent.click(chip('私藏'));
    expect(cards()).toHaveLength(4);
  });

  it('offers delete on user cards only, and passes picks and deletes to the shell', () => {
    const { props } = open({ initialKind: 'style' });
    const card = (id: string) => document.querySelector(`[data-asset-id="${id}"]`) as HTMLElement;
    expect(within(card('sty-headings')).queryByText('删除')).toBeNull();
    fireEvent.click(within(card('asset-style-1')).getByText('删除'));
    expect(props.onDelete).toHaveBeenCalledWith(mine);
    fireEvent.click(within(card('sty-headings')).getByText('插入'));
    expect(props.onPick).toHaveBeenCalledWith(builtinAssets[4]);
    expect(within(card('sty-headings')).getByText('46 字 · 4 区块')).toBeTruthy();
  });

  it('saves the current text under a trimmed name, then closes and empties the form', () => {
    const { props } = open({ initialKind: 'style' });
    fireEvent.click(screen.getByText('另存为资产'));
    expect((screen.getByLabelText('资产类型') as HTMLSelectElement).value).toBe('style');
    fireEvent.change(screen.getByPlaceholderText('资产名'), { target: { value: '   ' } });
    fireEvent.change(screen.getByPlaceholderText('分类，如 技术 / 产品'), { target: { value: ' 技术 ' } });
    fireEvent.click(screen.getByText('保存'));
    expect(props.onCreate).toHaveBeenCalledWith({ name: '', kind: 'style', category: ' 技术 ', markdown: '# 正文' });
    expect(screen.queryByTestId('asset-save-form')).toBeNull();
    fireEvent.click(screen.getByText('另存为资产'));
    expect((screen.getByPlaceholderText('资产名') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('资产类型') as HTMLSelectElement).value).toBe('style');
  });

  it('cannot save a blank document', () => {
    const { props } = open({ currentMarkdown: ' \n ' });
    fireEvent.click(screen.getByText('另存为资产'));
    const save = screen.getByText('保存') as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.click(save);
    expect(props.onCreate).not.toHaveBeenCalled();
  });

  it('closes on Escape from its search box, but not while an input method composes; and on the backdrop', () => {
    const { props } = open();
    const search = screen.getByPlaceholderText('搜名称、分类、正文');
    fireEvent.keyDown(search, { key: 'Escape', isComposing: true });
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(props.onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    fireEvent.mouseDown(screen.getByTestId('asset-library-backdrop'));
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });

  it('previews the Markdown with line feed runs as single spaces, cut to 90 units', () => {
    expect(assetPreview('# a\n\nb\nc')).toBe('# a b c');
    expect(assetPreview('x'.repeat(100))).toHaveLength(90);
  });
});
