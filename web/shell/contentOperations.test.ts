import { describe, expect, it, vi } from 'vitest';
import { parseBlocks, serializeBlocks } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import type { EditorElement, EditorHandle, EditorSlot } from '../writing/editorHandle';
import { toggleWrap } from '../writing/textOperations';
import { createContentOperations, weixinLinkReminder, type ContentOperationsInput } from './contentOperations';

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
