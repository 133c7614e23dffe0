// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { parseBlocks, serializeBlocks } from '../blocks';
import { filterForPlatform, getPlatformAdapter, renderMarkdown, withHighlightCss } from '../convert';
import type { EditorElement, EditorHandle, EditorSlot } from '../writing/editorHandle';
import { toggleWrap } from '../writing/textOperations';
import { createContentOperations, findHits, localPicturesNote, weixinLinkReminder, type ContentOperationsInput } from './contentOperations';

const doc = '# 标题\n\n正文 **粗体**，见 https://example.com\n\n```js\nlet a = 1\n```\n';

function setup(overrides: Partial<ContentOperationsInput> = {}) {
  const copied: string[] = [];
  /** The clipboard flavour each copy went as: "text" alone, or "html" (HTML flavour with the same text). */
  const flavours: string[] = [];
  const statuses: (string | null)[] = [];
  const commits: string[] = [];
  const calls: string[] = [];
  const input: ContentOperationsInput = {
    doc,
    platformId: 'weixin',
    highlightThemeId: 'velmora-light',
    editor: { current: null },
    commitDoc: (text) => commits.push(text),
    setStatus: (text) => statuses.push(text),
    copyText: async (text) => void (copied.push(text), flavours.push('text')),
    copyHtml: async (html) => void (copied.push(html), flavours.push('html')),
    shellMode: 'writing',
    setShellMode: (mode) => calls.push(`mode ${mode}`),
    setImportOpen: (open) => calls.push(`import ${open}`),
    ...overrides,
  };
  return { ops: createContentOperations(input), copied, flavours, statuses, commits, calls };
}

/** A mounted editor holding the text with the selection; `calls` records what the operations ask of it. */
function editor(value: string, start: number, end: number = start) {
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
    const { ops, copied, flavours, statuses } = setup();
    expect(await ops.copyForPlatform(platform, source)).toBe(true);
    expect(copied).toEqual([text]);
    // A Markdown platform takes text; an HTML platform the HTML flavour beside the same source.
    expect(flavours).toEqual([status.startsWith('已复制源码') ? 'text' : 'html']);
    expect(statuses).toEqual([status]);
  });

  it('says how many local pictures will not travel with an HTML copy, and nothing of web or inline ones', async () => {
    const pictures = [
      '![近](pics/a.png)',
      '![远](</home/u/far away.png>)',
      '![盘](C:\\pics\\c.png)',
      '![网](https://x.test/d.png)',
      '![内](data:image/png;base64,AAAA)',
    ].join('\n\n');
    const name = getPlatformAdapter('weixin').def.name;
    for (const source of ['writing', 'canvas'] as const) {
      const { ops, statuses } = setup({ doc: pictures });
      await ops.copyForPlatform('weixin', source);
      const made = source === 'canvas' ? `已按「${name}」复制推文排版 HTML` : `已按「${name}」复制排版 HTML`;
      expect(statuses).toEqual([made + localPicturesNote(3)]);
    }
    expect(localPicturesNote(3)).toBe('（3 张本地图片不会跟着过去：平台读不到本机文件，粘贴后请在平台编辑器里重新上传）');
    expect(localPicturesNote(0)).toBe('');
    // The weixin reminder keeps the note.
    const linked = setup({ doc: pictures + '\n\nhttps://x.test' });
    await linked.ops.copyWriting();
    expect(linked.statuses.at(-1)).toBe(weixinLinkReminder + localPicturesNote(3));
  });

  it("takes the preview's conversion of the same text for the same platform in the same theme, and renders anything else", async () => {
    const mark = '<p>the preview’s own conversion</p>';
    const rendered = (id: string) => withHighlightCss(getPlatformAdapter(id).adapt(renderMarkdown(doc)), 'velmora-light');
    const cases: Array<[ContentOperationsInput['preview'], string, string]> = [
      [{ html: mark, source: doc, platformId: 'weixin', highlightThemeId: 'velmora-light' }, 'weixin', withHighlightCss(mark, 'velmora-light')],
      // Converted for another platform, in another theme, from an older text, or nothing yet.
      [{ html: mark, source: doc, platformId: 'weixin', highlightThemeId: 'one-dark' }, 'weixin', rendered('weixin')],
      [{ html: mark, source: doc, platformId: 'zhihu' }, 'weixin', rendered('weixin')],
      [{ html: mark, source: doc + 'x', platformId: 'weixin' }, 'weixin', rendered('weixin')],
      [{ html: '', source: '', platformId: '' }, 'weixin', rendered('weixin')],
    ];
    for (const [preview, platform, expected] of cases) {
      const { ops, copied } = setup({ preview });
      expect(await ops.copyForPlatform(platform, 'writing')).toBe(true);
      expect(copied).toEqual([expected]);
    }
    // A canvas copy renders the blocks, whatever the preview holds.
    const { ops, copied } = setup({ preview: { html: mark, source: doc, platformId: 'zhihu' } });
    await ops.copyForPlatform('zhihu', 'canvas');
    expect(copied).toEqual([filterForPlatform(renderMarkdown(blocksText), 'zhihu')]);
  });

  it('writes code in the chosen theme\'s colours, inline and in the style element', async () => {
    const { ops, copied } = setup({ highlightThemeId: 'one-dark' });
    await ops.copyForPlatform('weixin', 'writing');
    // One Dark's background on the code block and its keyword colour on "let".
    expect(copied[0]).toMatch(/<pre[^>]*style="[^"]*#282c34/);
    expect(copied[0]).toContain('color: #c678dd');
    expect(copied[0]).not.toContain('#f6f7f9');
    expect(copied[0]!.startsWith('<style>.hljs{color:#abb2bf;background:#282c34;}')).toBe(true);
  });

  it('says "复制失败" and answers false when the clipboard refuses', async () => {
    const refuse = () => Promise.reject(new Error('no clipboard'));
    const { ops, statuses } = setup({ copyText: refuse, copyHtml: refuse });
    expect(await ops.copyForPlatform('weixin', 'writing')).toBe(false);
    expect(await ops.copyMarkdownSource()).toBe(false);
    expect(statuses).toEqual(['复制失败', '复制失败']);
  });

  const weixinHtml = `已按「${getPlatformAdapter('weixin').def.name}」复制排版 HTML`;
  const reminderRows: Array<[string, Partial<ContentOperationsInput>, Array<string | null>]> = [
    ['weixin, a text with a link: the reminder follows the copy', {}, [weixinHtml, weixinLinkReminder]],
    ['weixin, a link in capitals', { doc: 'see HTTP://X.TEST' }, [weixinHtml, weixinLinkReminder]],
    ['weixin, no link: no reminder', { doc: '# 没有链接\n\nwww.example.com' }, [weixinHtml]],
    ['weixin, the clipboard refuses: no reminder', { copyHtml: () => Promise.reject(new Error('x')) }, ['复制失败']],
    ['a Markdown platform never reminds', { platformId: 'juejin' }, ['已复制源码，粘贴到掘金编辑器即可']],
    ['an unknown id copies as weixin but the reminder compares the id itself', { platformId: 'weixin2' }, [weixinHtml]],
  ];
  it.each(reminderRows)('copyWriting: %s', async (_name, overrides, statuses) => {
    const run = setup(overrides);
    await run.ops.copyWriting();
    expect(run.statuses).toEqual(statuses);
  });

  it('handleCopyCanvas copies the blocks of the live text for the current platform', async () => {
    const { ops, copied } = setup({ platformId: 'csdn' });
    expect(await ops.handleCopyCanvas()).toBe(true);
    expect(copied).toEqual([serializeBlocks(parseBlocks(doc))]);
  });

  it('copies the Markdown source as it stands', async () => {
    const { ops, copied, statuses } = setup({ doc: 'a\r\nb' });
    expect(await ops.copyMarkdownSource()).toBe(true);
    expect(copied).toEqual(['a\r\nb']);
    expect(statuses).toEqual(['已复制 Markdown 源码']);
  });
});

describe('applyEdit', () => {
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

describe('insertions from outside the editor', () => {
  interface Row {
    name: string;
    /** The editor's text and selection; none: no editor is shown. */
    editor?: [string, number, number];
    input?: Partial<ContentOperationsInput>;
    act: (ops: ReturnType<typeof createContentOperations>) => unknown;
    commits: string[];
    /** What the editor was asked for, and the shell's mode and import-dialog calls. */
    editorCalls?: string[];
    shellCalls?: string[];
    statuses: string[];
  }
  const photo = 'C:\\pics\\my photo.png';
  const rows: Row[] = [
    {
      name: 'a Windows path in the writing mode: named "my photo", the path kept whole inside angle brackets, a paragraph of its own after the selection\'s line',
      editor: ['ab', 1, 2],
      act: (ops) => ops.insertImage(photo),
      commits: ['ab\n\n![my photo](<C:\\pics\\my photo.png>)\n'],
      editorCalls: ['request 39 39'],
      statuses: ['已插入图片「my photo」'],
    },
    {
      name: 'a URL: the last segment without its extension; a folder URL is "配图"',
      editor: ['', 0, 0],
      act: (ops) => {
        ops.insertImage('https://x.test/a/b.final.JPG');
        ops.insertImage('https://x.test/dir/');
      },
      commits: ['![b.final](<https://x.test/a/b.final.JPG>)\n', '![配图](<https://x.test/dir/>)\n'],
      editorCalls: ['request 42 42', 'request 28 28'],
      statuses: ['已插入图片「b.final」', '已插入图片「配图」'],
    },
    {
      name: 'the publish mode: an image block at the end of the document, still an image with the space in its path',
      input: { shellMode: 'publish', doc: '# 标题\n\n段落一\n' },
      act: (ops) => ops.insertImage(photo),
      // The text keeps its final line feed after the appended block.
      commits: ['# 标题\n\n段落一\n\n![my photo](<C:\\pics\\my photo.png>)\n'],
      statuses: ['已插入图片「my photo」'],
    },
    {
      name: 'no editor (preview-only view): the image goes to the end, and the status says so',
      input: { shellMode: 'writing', doc: '正文\n\n' },
      act: (ops) => ops.insertImage(photo),
      commits: ['正文\n\n![my photo](<C:\\pics\\my photo.png>)\n'],
      statuses: ['没有打开的编辑器，已把图片「my photo」加到文档末尾'],
    },
    {
      name: 'the assistant mode shows no document: the image goes to the end, and the writer is taken there',
      input: { shellMode: 'assistant', doc: '正文\n\n' },
      act: (ops) => ops.insertImage(photo),
      commits: ['正文\n\n![my photo](<C:\\pics\\my photo.png>)\n'],
      shellCalls: ['mode writing'],
      statuses: ['已把图片「my photo」加到文档末尾，并切到了「文档」'],
    },
    {
      name: 'a pipeline output goes to the end of the trimmed text, in the writing mode',
      input: { shellMode: 'assistant', doc: '正文  \n\n\n' },
      act: (ops) => ops.appendOutputImage('/out/产物 1.png', '产物 1'),
      commits: ['正文\n\n![产物 1](</out/产物 1.png>)\n'],
      shellCalls: ['mode writing'],
      statuses: ['已把产物「产物 1」加进文档末尾'],
    },
    {
      name: 'a CR LF text: the image paragraph and the blank lines around it end in CR LF, the caret after the picture',
      editor: ['ab\r\ncd', 1, 1],
      act: (ops) => ops.insertImage(photo),
      commits: ['ab\r\n\r\n![my photo](<C:\\pics\\my photo.png>)\r\n\r\ncd'],
      editorCalls: ['request 41 41'],
      statuses: ['已插入图片「my photo」'],
    },
    {
      name: 'a CR LF text without an editor: what is appended at the end ends in CR LF',
      input: { shellMode: 'writing', doc: '正文\r\n' },
      act: (ops) => ops.insertImported('# 导入\n\n| a |\n| - |\n', '正文容器'),
      commits: ['正文\r\n\r\n# 导入\r\n\r\n| a |\r\n| - |\r\n'],
      shellCalls: ['import false'],
      statuses: ['已导入到文档末尾（取自 正文容器）'],
    },
    {
      name: 'an import ending in several line feeds: exactly two on each side, the caret on its first character, the dialog closed',
      editor: ['前后', 1, 1],
      act: (ops) => ops.insertImported('# 导入\n\n正文\n\n\n\n', '正文容器'),
      commits: ['前\n\n# 导入\n\n正文\n\n后'],
      editorCalls: ['request 3 3'],
      shellCalls: ['import false'],
      statuses: ['已导入（取自 正文容器）'],
    },
    {
      name: 'an import replaces the selection',
      editor: ['keep DROP keep', 5, 9],
      act: (ops) => ops.insertImported('x', 'article'),
      commits: ['keep \n\nx\n\n keep'],
      editorCalls: ['request 7 7'],
      shellCalls: ['import false'],
      statuses: ['已导入（取自 article）'],
    },
    {
      name: 'an import of line feeds only does nothing and leaves the dialog open',
      editor: ['text', 4, 4],
      act: (ops) => ops.insertImported('\n\n\r\n', 'article'),
      commits: [],
      statuses: [],
    },
    {
      name: 'an import with no editor (the publish mode) follows the document after a blank line, closes the dialog and says where it went',
      input: { shellMode: 'publish', doc: '# 已有\n\n段落\n\n' },
      act: (ops) => ops.insertImported('正文\n\n', 'article'),
      commits: ['# 已有\n\n段落\n\n正文\n'],
      shellCalls: ['import false'],
      statuses: ['已导入到文档末尾（取自 article）'],
    },
    {
      name: 'an import with no editor into an empty document is the whole text',
      input: { shellMode: 'publish', doc: '\n' },
      act: (ops) => ops.insertImported('## 题\n\n正文', 'article'),
      commits: ['## 题\n\n正文\n'],
      shellCalls: ['import false'],
      statuses: ['已导入到文档末尾（取自 article）'],
    },
    {
      name: "the link dialog's link replaces the selection; an address with a space in angle brackets",
      editor: ['see here', 4, 8],
      act: (ops) => ops.insertLink('here', 'https://x.test/a b'),
      commits: ['see [here](<https://x.test/a b>)'],
      editorCalls: ['request 32 32'],
      statuses: [],
    },
    {
      name: 'a link with no editor is not inserted, and the writer is told',
      act: (ops) => ops.insertLink('t', 'https://x.test'),
      commits: [],
      statuses: ['先把光标放进正文'],
    },
  ];

  it.each(rows)('$name', (row) => {
    const shown = row.editor ? editor(...row.editor) : null;
    const run = setup({ editor: shown?.slot ?? { current: null }, ...row.input });
    row.act(run.ops);
    expect(run.commits).toEqual(row.commits);
    expect(shown?.calls ?? []).toEqual(row.editorCalls ?? []);
    expect(run.calls).toEqual(row.shellCalls ?? []);
    expect(run.statuses).toEqual(row.statuses);
  });

  it('tells whether an import went in, and reads the selected text', () => {
    const shown = editor('a chosen word', 2, 8);
    const run = setup({ editor: shown.slot });
    expect(run.ops.selectedText()).toBe('chosen');
    expect(run.ops.insertImported('x\n', 'l')).toBe(true);
    expect(run.ops.insertImported('\n', 'l')).toBe(false);
    expect(setup().ops.insertImported('\n', 'l')).toBe(false);
    expect(setup().ops.selectedText()).toBe('');
  });
});
