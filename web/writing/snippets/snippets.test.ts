// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import {
  addSnippet,
  fenceBody,
  fenceInfo,
  fencedBlockAt,
  loadSnippets,
  maxSnippets,
  normalizeSnippet,
  removeSnippet,
  snippetMarkdown,
  snippetName,
} from './snippets';

const key = 'markdown-code-snippets';
const stored = () => JSON.parse(localStorage.getItem(key) ?? 'null');
const store = (value: unknown) => localStorage.setItem(key, JSON.stringify(value));
const record = (i: number) => ({ id: `s${i}`, name: `n${i}`, lang: '', code: `c${i}`, createdAt: i });

beforeEach(() => localStorage.clear());

describe('the snippet store', () => {
  it('reads 250 stored records as the first 200; the next add keeps the newest 200 of those and the new one', () => {
    store(Array.from({ length: 250 }, (_, i) => record(i)));
    const read = loadSnippets();
    expect(read).toHaveLength(maxSnippets);
    expect(read.at(-1)?.id).toBe('s199');
    const after = addSnippet('new', 'js', 'x');
    expect(after).toHaveLength(maxSnippets);
    expect(after[0].id).toBe('s1');
    expect(after.at(-1)?.code).toBe('x');
    expect(stored()).toHaveLength(maxSnippets);
  });

  it('stores each record with exactly its five members, oldest first', () => {
    addSnippet('  a  ', ' py ', 'print(1)');
    addSnippet('b', '', 'two');
    const [first, second] = stored();
    expect(Object.keys(first)).toEqual(['id', 'name', 'lang', 'code', 'createdAt']);
    expect(first).toMatchObject({ name: 'a', lang: 'py', code: 'print(1)' });
    expect(first.id).toMatch(/^sn-\d+-\d{1,3}$/);
    expect(second.name).toBe('b');
  });

  it('adds nothing for empty code', () => {
    addSnippet('a', '', 'kept');
    expect(addSnippet('b', '', '').map((s) => s.code)).toEqual(['kept']);
    expect(stored()).toHaveLength(1);
  });

  it('a record stored without an id keeps one id across reads, and removing it removes it alone', () => {
    store([{ name: 'x', code: 'one' }, { name: 'y', code: 'two' }, { id: 'sn-stored-0', code: 'taken' }]);
    const first = loadSnippets();
    expect(loadSnippets().map((s) => s.id)).toEqual(first.map((s) => s.id));
    expect(new Set(first.map((s) => s.id)).size).toBe(3);
    expect(removeSnippet(first[0].id).map((s) => s.code)).toEqual(['two', 'taken']);
    expect(loadSnippets().map((s) => s.code)).toEqual(['two', 'taken']);
  });

  it.each([
    ['not an object', 'code', null],
    ['an array', ['code'], null],
    ['no code', { name: 'a' }, null],
    ['empty code', { code: '' }, null],
    ['blank name', { id: 'i', name: '   ', code: 'c', createdAt: 5 }, { id: 'i', name: '未命名片段', lang: '', code: 'c', createdAt: 5 }],
  ])('normalizes %s', (_name, value, expected) => {
    expect(normalizeSnippet(value)).toEqual(expected);
  });

  it('an unreadable or non-array store reads as empty', () => {
    localStorage.setItem(key, '{oops');
    expect(loadSnippets()).toEqual([]);
    store({ a: 1 });
    expect(loadSnippets()).toEqual([]);
  });
});

describe('fenced blocks', () => {
  const text = 'before\n```js\na\nb\n```\nbetween\n~~~\nz\n~~~';
  it.each([
    ['inside the first block', 10, '```js\na\nb\n```\n'],
    ['at the opening fence', 7, '```js\na\nb\n```\n'],
    ['at the first column after the closing fence', 21, '```js\na\nb\n```\n'],
    ['on the text between blocks', 24, ''],
    ['before any block', 2, ''],
    ['in the last block, which ends the text', text.length, '~~~\nz\n~~~'],
  ])('%s', (_name, offset, expected) => {
    expect(fencedBlockAt(text, offset)).toBe(expected);
  });

  it('ignores an unpaired last fence line and does not compare fence kinds', () => {
    expect(fencedBlockAt('```\na\n~~~\nb\n```\nc', 13)).toBe('');
    expect(fencedBlockAt('```\na\n~~~\n', 5)).toBe('```\na\n~~~\n');
  });

  it.each([
    ['a fenced block', '```js\r\na\r\nb\r\n```\r\n', 'js', 'a\nb'],
    ['a fence with info after spaces', '   ~~~  python  \ncode\n~~~', 'python', 'code'],
    ['plain code', 'let a = 1\nlet b = 2', '', 'let a = 1\nlet b = 2'],
    ['plain code with trailing empty lines', 'x\n\n', '', 'x'],
    ['an empty fenced block', '```\n```\n', '', ''],
  ])('%s: info and body', (_name, block, info, body) => {
    expect(fenceInfo(block)).toBe(info);
    expect(fenceBody(block)).toBe(body);
  });

  it.each([
    [{ lang: 'py', code: 'x = 1' }, '```py\nx = 1\n```'],
    [{ lang: '', code: 'bare' }, 'bare'],
  ])('snippetMarkdown %j', (snippet, markdown) => {
    expect(snippetMarkdown(snippet)).toBe(markdown);
  });

  it.each([
    ['```js\na\n```', '```js'],
    ['  \nrest', '代码片段'],
    ['a'.repeat(19) + '😀tail', 'a'.repeat(19)],
    ['  let a = 1  \nlet b', 'let a = 1'],
  ])('snippetName of %j', (taken, name) => {
    expect(snippetName(taken)).toBe(name);
  });
});
