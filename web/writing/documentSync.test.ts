import fc from 'fast-check';
import { ChangeSet, Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { applyChanges, differingRange, EditedText, flatText, type TextChange } from './documentSync';

const big = 'a'.repeat(70_000) + 'b'.repeat(70_000);
const applyChange = (text: string, { from, to, insert }: TextChange) => text.slice(0, from) + insert + text.slice(to);

describe('differingRange', () => {
  it.each([
    ['an insertion', 'hello world', 'hello, world', { from: 5, to: 5, insert: ',' }],
    ['a deletion', 'hello, world', 'hello world', { from: 5, to: 6, insert: '' }],
    ['a replacement', 'cat', 'cut', { from: 1, to: 2, insert: 'u' }],
    ['at the start', 'abc', 'xabc', { from: 0, to: 0, insert: 'x' }],
    ['at the end', 'abc', 'abcx', { from: 3, to: 3, insert: 'x' }],
    ['everything', 'abc', 'xyz', { from: 0, to: 3, insert: 'xyz' }],
    ['to nothing', 'abc', '', { from: 0, to: 3, insert: '' }],
    // Repeated letters: the change is placed as late as the prefix allows.
    ['within a run', 'aaaa', 'aaa', { from: 3, to: 4, insert: '' }],
    ['past a piece boundary', big, big.slice(0, 65_537) + 'Z' + big.slice(65_537), { from: 65_537, to: 65_537, insert: 'Z' }],
    ['near the far end of a long text', big, big.slice(0, 139_990) + 'Q' + big.slice(139_991), { from: 139_990, to: 139_991, insert: 'Q' }],
  ])('%s', (_name, before, after, change) => {
    expect(differingRange(before, after)).toEqual(change);
  });

  it('is null for equal texts', () => {
    expect(differingRange('same', 'sa' + 'me')).toBeNull();
  });

  it('finds a change that applied to the first text gives the second, for any two texts', () => {
    const text = fc.string({ unit: fc.constantFrom('a', 'b', '\n', '中', '\ud83d', '\ude00'), maxLength: 40 });
    fc.assert(
      fc.property(text, text, (before, after) => {
        const change = differingRange(before, after);
        expect(change === null ? before : applyChange(before, change)).toBe(after);
        if (change) expect(change.to - change.from + change.insert.length).toBeGreaterThan(0);
      }),
      { numRuns: 2000 },
    );
  });
});


describe('EditedText', () => {
  it('gives the texts and removed pieces that plain slicing gives, for any run of edits near and far', () => {
    // A small stretch limit, so edits far apart, stretches growing past it and folds all happen.
    const edit = fc.record({ at: fc.nat(), length: fc.nat({ max: 12 }), insert: fc.string({ unit: fc.constantFrom('x', '\n', '中', '\ud83d'), maxLength: 10 }) });
    fc.assert(
      fc.property(fc.string({ maxLength: 120 }), fc.array(edit, { maxLength: 40 }), (start, edits) => {
        const kept = new EditedText(start, 16);
        let plain = start;
        for (const { at, length, insert } of edits) {
          const from = at % (plain.length + 1);
          const to = Math.min(plain.length, from + length);
          expect(kept.replace(from, to, insert)).toBe(plain.slice(from, to));
          plain = plain.slice(0, from) + insert + plain.slice(to);
          expect(kept.value).toBe(plain);
        }
      }),
      { numRuns: 1000 },
    );
  });

  it('starts again from a text it is given', () => {
    const kept = new EditedText('abc');
    kept.replace(1, 2, 'X');
    kept.reset('hello');
    kept.replace(5, 5, '!');
    expect(kept.value).toBe('hello!');
  });
});

describe('flatText', () => {
  // Long texts are kept by the editor as trees of leaves of lines: the join must not lose an empty line at a leaf's edge or at the end.
  const lines = (count: number, line: (i: number) => string) => Array.from({ length: count }, (_, i) => line(i)).join('\n');
  it.each([
    ['empty', ''],
    ['one line', '一行文字'],
    ['only line feeds', '\n\n\n'],
    ['a CR LF text (the CR stays in its line)', 'a\r\nb\r\n'],
    ['70,000 headings and their sentences', lines(70_000, (i) => (i % 3 === 0 ? `## 小标题 ${i}` : i % 3 === 1 ? '' : '正文一句。'))],
    ['lines of every length, empty ones at leaf edges', lines(5_000, (i) => (i % 32 === 0 ? '' : 'x'.repeat(i % 97)))],
  ])('reads %s as the library does', (_name, text) => {
    const doc = Text.of(text.split('\n'));
    expect(flatText(doc)).toBe(doc.toString());
    expect(flatText(doc)).toBe(text);
  });

  it('gives a long paste of many lines to the shell whole, as one change', () => {
    const before = '# 标题\n\n';
    const pasted = lines(30_000, (i) => `- 第 ${i} 项`);
    const changes = ChangeSet.of({ from: before.length, insert: Text.of(pasted.split('\n')) }, before.length);
    expect(applyChanges(before, changes)).toEqual({ text: before + pasted, change: { from: before.length, to: before.length, insert: pasted } });
  });
});
