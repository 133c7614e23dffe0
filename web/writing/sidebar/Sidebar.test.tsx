// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WritingSidebar } from '../../shell/WritingSidebar';
import { loadFavorites, type FavoriteFile, type RecentFile } from '../../shell/recentFiles';
import type { Asset } from '../assets/assets';
import { relativeAge } from './relativeAge';
import { outlineRowsAtOnce, outlineRowsShown, Sidebar, type SidebarProps } from './Sidebar';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const noop = () => {};
function props(over: Partial<SidebarProps> = {}): SidebarProps {
  return {
    activePath: null,
    recent: [],
    favorites: [],
    favoritePaths: new Set(),
    templates: [],
    outline: [],
    versions: [],
    snippets: [],
    onOpen: noop,
    onRemoveRecent: noop,
    onClearRecent: noop,
    onToggleFavorite: noop,
    onPickTemplate: noop,
    onOpenAssets: noop,
    onJumpTo: noop,
    onRestoreVersion: noop,
    onDropVersion: noop,
    onInsertSnippet: noop,
    onSaveSelectionAsSnippet: noop,
    onRemoveSnippet: noop,
    ...over,
  };
}

const section = (title: string) => document.querySelector(`[data-section="${title}"]`) as HTMLElement;
const template = (i: number): Asset => ({ id: `t${i}`, name: `模板${i}`, kind: 'template', category: '工作', markdown: '# a\n\nb' });

describe('relativeAge', () => {
  const now = new Date(2024, 2, 5, 12, 0).getTime();
  it.each([
    [now + 5000, '刚刚'],
    [now - 59_999, '刚刚'],
    [now - 60_000, '1 分钟前'],
    [now - 3_599_999, '59 分钟前'],
    [now - 3_600_000, '1 小时前'],
    [now - 86_399_999, '23 小时前'],
    [now - 86_400_000, '2024/3/4'],
  ])('%i', (time, text) => {
    expect(relativeAge(time, now)).toBe(text);
  });
});

describe('Sidebar', () => {
  it.each([
    [10, 8, '还有 2 个…'],
    [8, 8, null],
  ])('with %i templates shows %i rows and %s', (n, rows, more) => {
    const onOpenAssets = vi.fn();
    render(<Sidebar {...props({ templates: Array.from({ length: n }, (_, i) => template(i)), onOpenAssets })} />);
    expect(screen.getAllByTestId('template-row')).toHaveLength(rows);
    expect(within(section('模板')).getAllByTestId('template-row')[0].textContent).toBe('模板0工作 · 3 字 · 2 区块');
    const button = screen.queryByText(/还有 \d+ 个…/);
    expect(button?.textContent ?? null).toBe(more);
    if (button) {
      fireEvent.click(button);
      expect(onOpenAssets).toHaveBeenCalled();
    }
  });

  it('an empty recent list says so and offers no "清空"', () => {
    render(<Sidebar {...props()} />);
    expect(within(section('最近')).getByText('打开过的文件会出现在这里。')).toBeTruthy();
    expect(within(section('最近')).queryByText('清空')).toBeNull();
  });

  it('indents outline entries by depth and jumps to their offset', () => {
    const onJumpTo = vi.fn();
    const outline = [
      { level: 1, text: 'A', offset: 0 },
      { level: 2, text: 'B', offset: 4 },
      { level: 3, text: '', offset: 9 },
    ];
    render(<Sidebar {...props({ outline, onJumpTo })} />);
    const entries = screen.getAllByTestId('outline-entry');
    expect(entries.map((e) => [e.textContent, e.style.paddingLeft])).toEqual([
      ['A', '12px'],
      ['B', '24px'],
      ['(无标题)', '36px'],
    ]);
    fireEvent.click(entries[2]);
    expect(onJumpTo).toHaveBeenCalledWith(9);
  });

  it('shows a version of an empty text as 0 characters and 1 line, and a snippet without language as text', () => {
    render(
      <Sidebar
        {...props({
          versions: [{ at: new Date(2024, 2, 3, 9, 5).getTime(), name: 'a.md', content: '' }],
          snippets: [{ id: 's', name: '片段', lang: '', code: 'abc', createdAt: 0 }],
        })}
      />,
    );
    fireEvent.click(within(section('版本')).getByText('版本'));
    fireEvent.click(within(section('代码片段')).getByText('代码片段'));
    expect(screen.getByTestId('version-row').textContent).toContain('2024-03-03 09:050 字 · 1 行');
    expect(screen.getByTestId('snippet-row').textContent).toContain('text · 3 字');
  });

  it('opens its sections as at first whenever it is drawn again', () => {
    const view = render(<Sidebar {...props()} />);
    fireEvent.click(within(section('大纲')).getByText('大纲'));
    fireEvent.click(within(section('版本')).getByText('版本'));
    expect([section('大纲').dataset.open, section('版本').dataset.open]).toEqual(['false', 'true']);
    view.unmount();
    render(<Sidebar {...props()} />);
    expect(['大纲', '模板', '收藏', '最近', '版本', '代码片段'].map((t) => section(t).dataset.open)).toEqual([
      'true',
      'true',
      'true',
      'true',
      'false',
      'false',
    ]);
  });
});

describe('the sidebar wired to the favourites', () => {
  function Harness({ recent }: { recent: RecentFile[] }) {
    const [favorites, setFavorites] = useState<FavoriteFile[]>(loadFavorites);
    return (
      <WritingSidebar
        doc=""
        filePath={null}
        recent={recent}
        setRecent={noop}
        favorites={favorites}
        setFavorites={setFavorites}
        versions={[]}
        setVersions={noop}
        snippets={[]}
        setSnippets={noop}
        assets={[]}
        setAssetPicker={noop}
        flow={{ openRecentFile: async () => {}, restoreLocalVersion: noop }}
        content={{ applyAsset: async () => true, jumpToOffset: noop, insertSnippet: noop, saveSelectionAsSnippet: noop }}
      />
    );
  }

  it('keeps the star of a recent file in step with the favourites', () => {
    const file = (path: string): RecentFile => ({ path, name: path.slice(3), createdAt: 0, lastModifiedAt: 0, lastOpenedAt: Date.now() });
    localStorage.setItem('markdown-favorites', JSON.stringify([{ path: '/d/old.md', name: 'old.md', addedAt: 1 }]));
    render(<Harness recent={[file('/d/a.md'), file('/d/b.md')]} />);
    const recentStar = () => within(section('最近')).getAllByTitle(/收藏/)[0];
    expect(recentStar().textContent).toBe('☆');
    fireEvent.click(recentStar());
    expect(within(section('收藏')).getAllByRole('button', { name: /\.md/ })[0].textContent).toContain('a.md');
    expect([recentStar().textContent, recentStar().title]).toEqual(['★', '取消收藏']);
    fireEvent.click(within(section('收藏')).getAllByTitle('取消收藏')[0]);
    expect(within(section('收藏')).queryByText('a.md')).toBeNull();
    expect(recentStar().textContent).toBe('☆');
  });
});

describe('an outline of many headings', () => {
  const heading = (i: number) => ({ level: 2, text: `标题 ${i + 1}`, offset: i * 10 });
  const outlineOf = (n: number, first = 1) => Array.from({ length: n }, (_, i) => ({ ...heading(i), text: `标题 ${i + first}` }));
  const rows = () => screen.queryAllByTestId('outline-entry');
  // The rows go on the page a batch at a time (each after a frame, or 100 ms
  // where no frame comes): what the list shows once they are all in.
  const settled = async (count: number) => {
    await waitFor(() => expect(rows()).toHaveLength(count), { timeout: 10_000 });
    await new Promise((done) => setTimeout(done, 250));
    expect(rows()).toHaveLength(count);
  };

  it.each([
    [outlineRowsShown, outlineRowsShown, null],
    [outlineRowsShown + 1, outlineRowsShown, ['还有 1 个标题没列出', '再列出 1 个']],
    [3 * outlineRowsShown, outlineRowsShown, ['还有 1000 个标题没列出', '再列出 500 个']],
  ])('of %i headings draws %i rows and says what it leaves out: %j', async (n, count, more) => {
    render(<Sidebar {...props({ outline: outlineOf(n) })} />);
    // The first batch at once, and what is left out said from the start.
    expect(rows()).toHaveLength(outlineRowsAtOnce);
    const line = () => screen.queryByTestId('outline-more');
    expect(line() && [...line()!.children].map((c) => c.textContent)).toEqual(more);
    await settled(count);
    expect(line() && [...line()!.children].map((c) => c.textContent)).toEqual(more);
  });

  // Each row: the outlines given one after another, and the rows each shows once settled.
  const edits: Array<[string, number[]]> = [
    ['grown from a few rows to many', [3, 1200]],
    ['cut down to a few, then grown again', [1200, 4, 700]],
    ['emptied, then filled', [600, 0, 600]],
    ['renamed at the same length', [600, 600]],
  ];
  it.each(edits)('%s: once settled, the rows are those of the outline', async (_, lengths) => {
    const { rerender } = render(<Sidebar {...props({ outline: [] })} />);
    for (const [k, n] of lengths.entries()) {
      const outline = outlineOf(n, k * 10_000);
      rerender(<Sidebar {...props({ outline })} />);
      const count = Math.min(n, outlineRowsShown);
      await settled(count);
      expect(rows().map((row) => row.textContent)).toEqual(outline.slice(0, count).map((e) => e.text));
      if (n === 0) expect(screen.getByText(/开头写标题/)).toBeTruthy();
    }
  });

  it('keeps the depths of the rows drawn as in the whole outline', async () => {
    const levels = [1, 3, 2, 2, 1];
    const outline = Array.from({ length: outlineRowsShown + 5 }, (_, i) => ({ level: levels[i % 5], text: `h${i}`, offset: i }));
    render(<Sidebar {...props({ outline })} />);
    await settled(outlineRowsShown);
    const pads = rows().map((e) => e.style.paddingLeft);
    expect(pads.slice(-5)).toEqual(['12px', '24px', '24px', '24px', '12px']);
  });

  it('of a pasted megabyte of 70,000 headings lists a bounded part, and its rows and the further ones jump to their headings', async () => {
    const total = 70_000;
    const doc = Array.from({ length: total }, (_, i) => `## 标题 ${i + 1}\n\n正文一句。\n\n`).join('');
    const jumpToOffset = vi.fn();
    render(
      <WritingSidebar
        doc={doc}
        filePath={null}
        recent={[]}
        setRecent={noop}
        favorites={[]}
        setFavorites={noop}
        versions={[]}
        setVersions={noop}
        snippets={[]}
        setSnippets={noop}
        assets={[]}
        setAssetPicker={noop}
        flow={{ openRecentFile: async () => {}, restoreLocalVersion: noop }}
        content={{ applyAsset: async () => true, jumpToOffset, insertSnippet: noop, saveSelectionAsSnippet: noop }}
      />,
    );
    await waitFor(() => expect(rows()).toHaveLength(outlineRowsShown), { timeout: 20_000 });
    expect(within(section('大纲')).getByText(`(${total})`)).toBeTruthy();
    expect(screen.getByText(`还有 ${total - outlineRowsShown} 个标题没列出`)).toBeTruthy();
    const choose = (label: string) => {
      fireEvent.click(screen.getByText(label, { selector: '[data-testid="outline-entry"]' }));
      const at = jumpToOffset.mock.lastCall?.[0] as number;
      return doc.slice(at, doc.indexOf('\n', at));
    };
    expect(choose('标题 1')).toBe('## 标题 1');
    expect(choose(`标题 ${outlineRowsShown}`)).toBe(`## 标题 ${outlineRowsShown}`);

    fireEvent.click(screen.getByText(`再列出 ${outlineRowsShown} 个`));
    await waitFor(() => expect(screen.getAllByTestId('outline-entry')).toHaveLength(2 * outlineRowsShown), { timeout: 10_000 });
    expect(screen.getByText(`还有 ${total - 2 * outlineRowsShown} 个标题没列出`)).toBeTruthy();
    expect(choose(`标题 ${2 * outlineRowsShown}`)).toBe(`## 标题 ${2 * outlineRowsShown}`);
  }, 60_000);
});
