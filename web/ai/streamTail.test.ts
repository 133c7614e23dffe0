import { describe, expect, it } from 'vitest';
import { streamTail, tailOf } from './streamTail';

describe('tailOf', () => {
  it.each([
    ['short text stays whole', 'abc', 5, 'abc'],
    ['cut to the last characters', 'abcdef', 3, 'def'],
    ['never starts inside a surrogate pair', 'a😀b', 2, 'b'],
    ['a whole pair at the start is kept', 'a😀b', 3, '😀b'],
  ])('%s', (_name, text, limit, tail) => {
    expect(tailOf(text, limit)).toBe(tail);
  });
});

describe('streamTail', () => {
  it('shows the last characters once for a burst of pieces, and says when the start was left out', async () => {
    const shown: [string, boolean][] = [];
    const tail = streamTail((text, cut) => shown.push([text, cut]), 5);
    for (const piece of ['a', 'b', 'c']) tail.push(piece);
    await new Promise((r) => setTimeout(r, 150));
    expect(shown).toEqual([['abc', false]]);
    for (const piece of 'defgh') tail.push(piece);
    tail.flush();
    expect(shown).toEqual([
      ['abc', false],
      ['defgh', true],
    ]);
  });

  it('a piece far longer than the tail is cut on its own; nothing shows after stop', async () => {
    const shown: [string, boolean][] = [];
    const tail = streamTail((text, cut) => shown.push([text, cut]), 4);
    tail.push('x'.repeat(1_000_000) + 'wxyz');
    tail.flush();
    expect(shown).toEqual([['wxyz', true]]);
    tail.push('late');
    tail.stop();
    await new Promise((r) => setTimeout(r, 150));
    expect(shown.length).toBe(1);
  });
});
