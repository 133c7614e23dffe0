import { describe, expect, it } from 'vitest';
import { checkedChange } from './textChange';

describe('checkedChange', () => {
  const before = 'one two three';
  const after = 'one 2 three';
  it.each([
    ['a true change is taken as given', { from: 4, to: 7, insert: '2' }, { from: 4, to: 7, insert: '2' }],
    ['a change of the wrong length is found again', { from: 4, to: 6, insert: '2' }, { from: 4, to: 7, insert: '2' }],
    ['a change out of range is found again', { from: 40, to: 70, insert: '2' }, { from: 4, to: 7, insert: '2' }],
    ['a change with text that is not there is found again', { from: 4, to: 7, insert: 'x' }, { from: 4, to: 7, insert: '2' }],
    // Right length and text, wrong place: "one 2 three" also reads "2" nowhere else, so shift the claim.
    ['a change placed where the text around it differs is found again', { from: 3, to: 6, insert: ' 2' }, { from: 4, to: 7, insert: '2' }],
    ['no change given', undefined, { from: 4, to: 7, insert: '2' }],
  ])('%s', (_name, given, taken) => {
    expect(checkedChange(before, after, given)).toEqual(taken);
  });

  it('a change that replaces text by the same text is no change', () => {
    expect(checkedChange('abc', 'abc', { from: 1, to: 2, insert: 'b' })).toBeNull();
  });
});
