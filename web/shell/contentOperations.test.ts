// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { parseBlocks, serializeBlocks } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import type { EditorElement, EditorHandle, EditorSlot } from '../writing/editorHandle';
import { toggleWrap } from '../writing/textOperations';
import { createContentOperations, findHits, weixinLinkReminder, type ContentOperationsInput } from './contentOperations';

const doc = '# 标题\n\n正文 **粗体**，见 https://example.com\n\n```js\nlet a = 1\n```\n';

function setup(overrides: Partial<ContentOperationsInput> = {}) {
  const copied: string[] = [];
  const statuses: (string | null)[] = [];
  const commits: string[] = [];
  const input: ContentOperationsInput = {
    doc,
    platformId: 'weixin',
    highlightThemeId: 'velmora-light',
    editor: { current: null },
    commitDoc: (text) => commits.push(text),
    setStatus: (text) => statuses.push(text),
    copyText: async (text) => void copied.push(text),
    ...overrides,
  };
  return { ops: createContentOperations(input), copied, statuses, commits };
}

describe('copyForPlatform', () => {
  const blocksText = serializeBlocks(parseBlocks(doc));
  const rows: Array<[string, string, 'writing' | 'canvas', string, string]> = [
    ['markdown from writing', 'juejin', 'writing', doc, '已复制源码，粘贴到掘金编辑器即可'],
    ['markdown from canvas', 'csdn', 'canvas', blocksText, '已复制源码，粘贴到CSDN编辑器即可'],
    [
      'html from canvas',
      'zhihu',
      'canvas',
      filterForPlatform(renderMarkdown(blocksText), 'zhihu'),
      `已按「${getPlatformAdapter('zhihu').def.name}」复制推文排版 HTML`,
    ],
    [
      'html from writing',
      'weixin',
      'writing',
      withHighlightCss(getPlatformAdapter('weixin').adapt(renderMarkdown(doc)), 'velmora-light'),
      `已按「${getPlatformAdapter('weixin').def.name}」复制排版 HTML`,
    ],
    [
      'an unknown platform converts as weixin',
      'no-such-platform',
      'writing',
      withHighlightCss(getPlatformAdapter('weixin').adapt(renderMarkdown(doc)), 'velmora-light'),
      `已按「${getPlatformAdapter('weixin').def.name}」复制排版 HTML`,
    ],
  ];
  it.each(rows)('%s', async (_name, platform, source, text, status) => {
    const { ops, copied, statuses } = setup();
    expect(await ops.copyForPlatform(platform, source)).toBe(true);
    expect(copied).toEqual([text]);
    expect(statuses).toEqual([status]);
  });

  it('says "复制失败" and answers false when the clipboard refuses', async () => {
    const { ops, statuses } = setup({ copyText: () => Promise.reject(new Error('no clipboard')) });
    expect(await ops.copyForPlatform('weixin', 'writing')).toBe(false);
    expect(await ops.copyMarkdownSource()).toBe(false);
    expect(statuses).toEqual(['复制失败', '复制失败']);
  });

  it('copyWriting reminds about links for weixin only after a successful copy', async () => {
    const weixin = setup();
    await weixin.ops.copyWriting();
    expect(weixin.statuses.at(-1)).toBe(weixinLinkReminder);
    const other = setup({ platformId: 'zhihu' });
    await other.ops.copyWriting();
    expect(other.statuses.at(-1)).not.toBe(weixinLinkReminder);
    const failed = setup({ copyText: () => Promise.reject(new Error('x')) });
    await failed.ops.copyWriting();
    expect(failed.statuses).toEqual(['复制失败']);
  });

  it('copies the Markdown source as it stands', async () => {
    const { ops, copied, statuses } = setup({ doc: 'a\r\nb' });
    expect(await ops.copyMarkdownSource()).toBe(true);
    expect(copied).toEqual(['a\r\nb']);
    expect(statuses).toEqual(['已复制 Markdown 源码']);
  });
});

describe('applyEdit', () => {
  function editor(value: string, start: number, end: number) {
    const calls: string[] = [];
    const el = {
      value,
      selectionStart: start,
      selectionEnd: end,
      setSelectionRange: (s: number, e: number) => calls.push(`range ${s} ${e}`),
      focus: () => calls.push('focus'),
    } as unknown as EditorElement;
    const handle: EditorHandle = {
      el,
      focus: () => calls.push('handle focus'),
      setSelection: (s, e) => calls.push(`request ${s} ${e}`),
    };
    const slot: EditorSlot = { current: handle };
    return { slot, calls };
  }

  it('runs the operation on the editor text, requests the cursor, then commits', () => {
    const { slot, calls } = editor('a word', 2, 6);
    const { ops, commits } = setup({ editor: slot, commitDoc: (text) => void (calls.push(`commit ${text}`), commits.push(text)) });
    ops.applyEdit((text, sel) => toggleWrap(text, sel, '**'));
    expect(calls).toEqual(['request 4 8', 'commit a **word**']);
  });

  it('selects at once when the edit leaves the text as it is', () => {
    const { slot, calls } = editor('\n\n', 0, 2);
    const { ops, commits } = setup({ editor: slot });
    ops.applyEdit((text) => ({ text, cursor: { start: 0, end: 2 } }));
    expect(calls).toEqual(['range 0 2', 'focus']);
    expect(commits).toEqual([]);
  });

  it('changes nothing without an editor, and nothing when the operation gives none', () => {
    const none = setup();
    const op = vi.fn(() => ({ text: 'x' }));
    none.ops.applyEdit(op);
    expect(op).not.toHaveBeenCalled();
    expect(none.commits).toEqual([]);
    const { slot, calls } = editor('abc', 0, 0);
    const refused = setup({ editor: slot });
    refused.ops.applyEdit(() => null);
    expect(calls).toEqual([]);
    expect(refused.commits).toEqual([]);
  });
});

describe('findHits', () => {
  const starts = (text: string, query: string) => findHits(text, query).map((hit) => hit.start);
  const rows: Array<[string, string, string, number[]]> = [
    ['an empty query has no matches', 'abc', '', []],
    ['matches do not overlap', 'aaaa', 'aa', [0, 2]],
    ['either case, either side', 'abc Abc ABC', 'aBc', [0, 4, 8]],
    ['ab in ABab', 'ABab', 'ab', [0, 2]],
    ['a trailing space only where a space follows', 'a b a\na ', 'a ', [0, 6]],
    ['Markdown syntax is plain text', '**a** and **b**', '**', [0, 3, 10, 13]],
  ];
  it.each(rows)('%s', (_name, text, query, expected) => {
    expect(starts(text, query)).toEqual(expected);
  });

  it('stops at 5,000 matches', () => {
    const hits = findHits('x'.repeat(6000), 'x');
    expect(hits).toHaveLength(5000);
    expect(hits[4999]).toEqual({ start: 4999, end: 5000 });
  });

  // "İ" lowers to two code units: the lowered text is longer than the text,
  // and its offsets are not the document's.
  const shifted: Array<[string, string, string, Array<[number, number]>]> = [
    ['a longer lower case before the match does not shift it', 'İİ abc ABC', 'abc', [[3, 6], [7, 10]]],
    ['the query itself holds the character', 'xİy İ', 'İ', [[1, 2], [4, 5]]],
    ['past a surrogate pair at a piece boundary', 'x'.repeat(255) + '😀İ' + 'ABC', 'abc', [[258, 261]]],
    ['a match inside the lowered character covers all of it', 'İx', 'i', [[0, 1]]],
  ];
  it.each(shifted)('%s', (_name, text, query, expected) => {
    const hits = findHits(text, query);
    expect(hits.map((h) => [h.start, h.end])).toEqual(expected);
  });
});

describe('showFindMatch and toggleToolbarItem', () => {
  it('selects the match without taking the focus and scrolls to its start', () => {
    const calls: string[] = [];
    const el = {
      setSelectionRange: (s: number, e: number) => calls.push(`range ${s} ${e}`),
      scrollToOffset: (o: number) => calls.push(`scroll ${o}`),
      focus: () => calls.push('focus'),
    } as unknown as EditorElement;
    const { ops } = setup({ editor: { current: { el, focus: () => calls.push('focus'), setSelection: () => calls.push('request') } } });
    ops.showFindMatch({ start: 3, end: 6 });
    expect(calls).toEqual(['range 3 6', 'scroll 3']);
    setup().ops.showFindMatch({ start: 0, end: 1 });
  });

  it('turns on an item the configuration lacks, shows it and stores the whole configuration', () => {
    localStorage.clear();
    const shown: unknown[] = [];
    const { ops } = setup({ toolbarConfig: { bold: true, later: 'x' }, setToolbarConfig: (c) => shown.push(c) });
    ops.toggleToolbarItem('about');
    expect(shown).toEqual([{ bold: true, later: 'x', about: true }]);
    expect(JSON.parse(localStorage.getItem('markdown-toolbar-config')!)).toEqual({ bold: true, later: 'x', about: true, __v: 3 });
  });
});
