// @vitest-environment jsdom
// Every place that shows the document's count shows the same number: the
// status bar, a version row of the sidebar and the block editor's header
// count the text as the status bar does, markup, CJK and Latin words alike.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { parseBlocks } from '../blocks';
import { countWords } from '../convert';
import { BlockListEditor } from '../publish/blockEditor/BlockListEditor';
import { Sidebar, type SidebarProps } from '../writing/sidebar/Sidebar';
import { StatusBar } from '../writing/status/StatusBar';

afterEach(cleanup);

const noop = () => {};
const sidebarProps = (over: Partial<SidebarProps>): SidebarProps => ({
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
});

const documents = [
  '# 标题\n\n一段中文，夹着 English words 和 **粗体**。\n\n- 列表一\n- 列表二\n\n```js\nconst x = 1;\n```\n\n> 引用的话\n',
  'plain latin text only\r\n\r\nsecond paragraph\r\n',
  '| 表 | 格 |\n| --- | --- |\n| 1 | 2 |\n\n![图](a.png)\n\n---\n\n正文😀结尾\n',
];

describe('the document count', () => {
  it.each(documents.map((doc, i) => [i, doc]))('is the same number in the status bar, a version row and the block editor header (%i)', (_i, doc) => {
    const expected = countWords(doc).total;
    render(<StatusBar path={null} name="a.md" dirty={false} chars={countWords(doc).total} savedAt={null} status={null} mode="split" onModeChange={noop} />);
    const status = screen.getByTestId('status-bar').textContent ?? '';
    expect(status).toContain(`${expected} 字`);

    render(<Sidebar {...sidebarProps({ versions: [{ at: 0, name: 'a.md', content: doc }] })} />);
    fireEvent.click(within(screen.getByTestId('sidebar')).getByText('版本'));
    expect(screen.getByTestId('version-row').textContent).toContain(`${expected} 字 · `);

    render(<BlockListEditor blocks={parseBlocks(doc)} selectedId={null} onSelect={noop} onChange={noop} onOpenAssets={noop} />);
    expect(document.querySelector('[data-char-count]')!.textContent).toBe(`${expected} 字`);
  });
});
