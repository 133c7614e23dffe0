// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import type { EditorElement, EditorHandle, EditorSlot } from '../writing/editorHandle';
import { loadSnippets, type CodeSnippet } from '../writing/snippets/snippets';
import { createSnippetOperations, emptySnippetText, noEditorForSnippet, snippetHint } from './snippetOperations';

beforeEach(() => localStorage.clear());

// An editor holding the text with the selection; records what it is asked to do.
function fakeEditor(value: string, start: number, end = start) {
  const calls: string[] = [];
  const el = {
    value,
    selectionStart: start,
    selectionEnd: end,
    setSelectionRange: (s: number, e: number) => calls.push(`range ${s} ${e}`),
    focus: () => calls.push('focus'),
    scrollToOffset: (o: number) => calls.push(`scroll ${o}`),
  } as unknown as EditorElement;
  const handle: EditorHandle = { el, focus: () => calls.push('handle focus'), setSelection: (s, e) => calls.push(`request ${s} ${e}`) };
  return { slot: { current: handle } as EditorSlot, calls };
}

function setup(slot: EditorSlot) {
  const statuses: (string | null)[] = [];
  const commits: string[] = [];
  let shown: CodeSnippet[] | null = null;
  const ops = createSnippetOperations({
    editor: slot,
    commitDoc: (t) => commits.push(t),
    setStatus: (t) => statuses.push(t),
    setSnippets: (list) => (shown = list),
  });
  return { ops, statuses, commits, shown: () => shown };
}

const fence = '```js\na\nb\n```';

describe('saveSelectionAsSnippet', () => {
  it.each([
    ['a selected fenced block', `x\n${fence}\ny`, 2, 2 + fence.length, { name: '```js', lang: 'js', code: 'a\nb' }],
    ['a plain selection, whole', 'let a = 1\nlet b = 2', 0, 19, { name: 'let a = 1', lang: '', code: 'let a = 1\nlet b = 2' }],
    ['blanks selected inside a fence: the block around the caret', '```js\na\n   \nb\n```\n', 8, 11, { name: '```js', lang: 'js', code: 'a\n   \nb' }],
    ['a caret at the start of the line after the block', `${fence}\nafter`, fence.length + 1, fence.length + 1, { name: '```js', lang: 'js', code: 'a\nb' }],
  ])('%s', (_name, text, start, end, saved) => {
    const { slot } = fakeEditor(text, start, end);
    const { ops, statuses, shown } = setup(slot);
    ops.saveSelectionAsSnippet();
    expect(statuses).toEqual(['已存为代码片段']);
    expect(loadSnippets()).toMatchObject([saved]);
    expect(shown()).toMatchObject([saved]);
  });

  it.each([
    ['an empty selection outside any fence', 'text\n```\nx\n```', 2, snippetHint],
    ['a fenced block with an empty body', 'text\n```\n```\n', 6, emptySnippetText],
  ])('%s stores nothing and says so', (_name, text, caret, status) => {
    const { slot } = fakeEditor(text, caret);
    const { ops, statuses, shown } = setup(slot);
    ops.saveSelectionAsSnippet();
    expect(statuses).toEqual([status]);
    expect(localStorage.getItem('markdown-code-snippets')).toBeNull();
    expect(shown()).toBeNull();
  });

  it('does nothing without an editor', () => {
    const { ops, statuses } = setup({ current: null });
    ops.saveSelectionAsSnippet();
    expect(statuses).toEqual([]);
  });
});

describe('insertSnippet', () => {
  const py: CodeSnippet = { id: 's', name: 'py 片段', lang: 'py', code: 'x = 1', createdAt: 0 };
  const bare: CodeSnippet = { id: 't', name: 'let a = 1', lang: '', code: 'let a = 1\nlet b = 2', createdAt: 0 };

  it.each([
    ['with a language: a blank line, the fenced block and a line break', py, 'ab', 1, 1, 'a\n\n```py\nx = 1\n```\nb', 19],
    ['without a language: the lines bare, over the selection', bare, 'a[sel]b', 1, 6, 'a\n\nlet a = 1\nlet b = 2\nb', 23],
    ['in a CR LF text: every inserted line ends in CR LF', bare, 'a\r\nb', 1, 1, 'a\r\n\r\nlet a = 1\r\nlet b = 2\r\n\r\nb', 27],
  ])('%s', (_name, snippet, text, start, end, after, caret) => {
    const { slot, calls } = fakeEditor(text, start, end);
    const { ops, statuses, commits } = setup(slot);
    ops.insertSnippet(snippet);
    expect(commits).toEqual([after]);
    expect(calls).toEqual([`request ${caret} ${caret}`]);
    expect(statuses).toEqual([`已插入片段「${snippet.name}」`]);
  });

  it('asks for the caret without an editor', () => {
    const { ops, statuses, commits } = setup({ current: null });
    ops.insertSnippet(py);
    expect([statuses, commits]).toEqual([[noEditorForSnippet], []]);
  });
});

describe('jumpToOffset', () => {
  it('focuses, puts an empty selection at the offset and scrolls to it', () => {
    const { slot, calls } = fakeEditor('# a\n\n# b', 0);
    setup(slot).ops.jumpToOffset(5);
    expect(calls).toEqual(['focus', 'range 5 5', 'scroll 5']);
  });

  it('does nothing without an editor', () => {
    expect(() => setup({ current: null }).ops.jumpToOffset(3)).not.toThrow();
  });
});
