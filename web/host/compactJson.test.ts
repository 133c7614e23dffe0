import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { compactJsonText, webkitStorageBytes } from './compactJson';

describe('webkitStorageBytes', () => {
  it.each([
    ['ascii', 'abc', 3],
    ['Latin-1 stays one byte', 'café ÿ', 6],
    ['one Chinese character doubles the whole text', 'abc画', 8],
    ['an emoji is two code units', '😀', 4],
    ['empty', '', 0],
  ])('%s', (_, text, bytes) => {
    expect(webkitStorageBytes(text)).toBe(bytes);
  });
});

describe('compactJsonText', () => {
  it.each([
    ['a few titles in a long record', { id: 'image-12', title: '封面', x: 455, y: 1138, w: 375, h: 320, src: '/home/w/a.png' }, true],
    ['mostly Chinese text', { notes: '这是一段很长的便签文字'.repeat(20) }, false],
    ['nothing beyond Latin-1', { title: 'café', x: 1 }, false],
  ])('escapes %s only when that is smaller', (_, value, escaped) => {
    const plain = JSON.stringify(value);
    const text = compactJsonText(plain);
    expect(text !== plain).toBe(escaped);
    expect(JSON.parse(text)).toEqual(value);
    expect(webkitStorageBytes(text)).toBeLessThanOrEqual(webkitStorageBytes(plain));
    if (escaped) expect(webkitStorageBytes(text)).toBe(text.length);
  });

  it('writes escapes JSON reads back: low code points, surrogate pairs, lone halves, line separators, C1 controls', () => {
    const value = { a: 'Ā\u0fff\u1000\uffff', b: '😀', c: '\ud800x\udfff', d: '\u2028\u2029', e: 'é"\\\n', f: '\u0080\u009f\u00a0', pad: 'x'.repeat(200) };
    const text = compactJsonText(JSON.stringify(value));
    expect(text).toContain('\\u0100\\u0fff\\u1000\\uffff');
    // A browser's Latin-1 decoder reads these bytes as other characters: they must not be left as they are.
    expect(text).toContain('\\u0080\\u009f\u00a0');
    expect(text).not.toMatch(/[\u0080-\u009f]/);
    expect(webkitStorageBytes(text)).toBe(text.length);
    expect(JSON.parse(text)).toEqual(value);
  });

  it('reads back the same value for any JSON and never costs more', () => {
    fc.assert(
      fc.property(fc.jsonValue(), fc.string({ unit: 'binary' }), (value, extra) => {
        const plain = JSON.stringify([value, extra]);
        const text = compactJsonText(plain);
        expect(JSON.parse(text)).toEqual(JSON.parse(plain));
        expect(webkitStorageBytes(text)).toBeLessThanOrEqual(webkitStorageBytes(plain));
      }),
      { numRuns: 500 },
    );
  });
});
