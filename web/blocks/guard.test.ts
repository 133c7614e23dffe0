// Which typed lines get a guard, and that a guard is shown to nobody and kept
// only where it is needed.
import { describe, expect, it } from 'vitest';
import { guardTypedLines, opensConstruct, parseBlocks, serializeBlocks, unguardLines } from './index';
import { renderMarkdown } from '../convert';

describe('opensConstruct', () => {
  it.each([
    // What the block dialect reads as a block of its own.
    '```js', ':::', '::: tip', '> 引用', '- 项', '* 项', '+ 项', '1. 项', '007. 项', '# 标题', '###### 标题', '---', '***', '___',
    '![图](a.png)', '    代码', '\t代码', '\u3000\u3000\u3000\u3000代码', '  # 缩进的标题',
    // What only the renderer reads so: fences of tildes, empty headings and items, items numbered with ")",
    // rules with spaces, underlines, HTML blocks, a tag alone, link definitions, table rules.
    '~~~', '~~~ js', '#', '##', '-', '*', '1.', '1)', '2) 项', '- - -', '* * *', '===', '--', '<div>', '<div class="a">文字',
    '</div>', '<pre>', '<script>', '<!-- 注释', '<?php', '<!DOCTYPE html>', '<![CDATA[x', '<p>', '<br>', '<span>', '<b class="x">',
    '[a]: https://a.test', '|---|---|', ':--|--:',
  ])('%j opens a construct', (line) => {
    expect(opensConstruct(line)).toBe(true);
  });

  it.each([
    '正文', '#标签', '#标签#', '1.5 倍', '-1 度', '2024年', 'a > b', '<b>粗</b>开头', '<span>x</span>', '[链接](https://a.test)',
    '*强调*', '**粗**', '`代码`', '', '   ', '\u200b# 标题', '\u200b```', '== 不是下划线', 'a|b', '[标签]',
  ])('%j is text', (line) => {
    expect(opensConstruct(line)).toBe(false);
  });
});

describe('guardTypedLines', () => {
  it.each([
    ['a typed construct is guarded', '第一段', '# 第一段', '\u200b# 第一段'],
    ['each typed line on its own', '甲\n乙', '``` 甲\n乙\n::: 丙', '\u200b``` 甲\n乙\n\u200b::: 丙'],
    ['a line that stood keeps what it was, an underline too', '标题\n===', '标题啊\n===', '标题啊\n==='],
    ['a guarded line shown without its guard comes back guarded', '\u200b# 甲\n乙', '# 甲\n乙了', '\u200b# 甲\n乙了'],
    ['deleting the marks lets the guard go', '\u200b# 甲', '甲', '甲'],
    ['an unchanged text is left as it is', '- 甲', '- 甲', '- 甲'],
  ])('%s', (_, before, after, written) => {
    expect(guardTypedLines(before, after)).toBe(written);
  });

  it('shows the guarded text without its guards, and a guard before plain text stays the writer\'s own', () => {
    expect(unguardLines('\u200b# 甲\n\u200b乙\n丙')).toBe('# 甲\n\u200b乙\n丙');
  });

  // What reaches the page: the typed characters as text, in one paragraph, the block after it untouched.
  it('keeps a typed line a line of its paragraph for the block model and the renderer', () => {
    const text = guardTypedLines('一段', '```js\n~~~\n# 一段\n:::\n- ');
    const doc = serializeBlocks(parseBlocks(`${text}\n\n后文`));
    expect(parseBlocks(doc).map((b) => b.type)).toEqual(['paragraph', 'paragraph']);
    expect(renderMarkdown(doc)).toBe('<p>\u200b```js\n\u200b~~~\n\u200b# 一段\n\u200b:::\n\u200b-</p>\n<p>后文</p>\n');
  });
});
