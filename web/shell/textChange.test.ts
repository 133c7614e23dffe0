import { describe, expect, it } from 'vitest';
import { exactChange } from '../writing/documentSync';
import { changedParts, checkedChange } from './textChange';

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

describe('the editor\'s exact changes', () => {
  const before = 'one two three';
  const after = 'one 2 three';
  const exact = () => exactChange(before, 4, 7, '2', 'two');

  it('are taken as given for the text they were made on, with what they removed', () => {
    const change = exact();
    expect(checkedChange(before, after, change)).toBe(change);
    expect(changedParts(before, after, change)).toEqual({ removed: 'two', inserted: '2' });
  });

  it('are checked like any change against another text, even one of the same length', () => {
    // Same length as `before`, so only the text itself tells them apart.
    const other = 'one tw0 three';
    expect(checkedChange(other, after, exact())).toEqual({ from: 4, to: 7, insert: '2' });
    expect(changedParts(other, after, exact())).toEqual({ removed: 'tw0', inserted: '2' });
  });

  it('that replace a piece by the same text are no change', () => {
    expect(checkedChange('abc', 'abc', exactChange('abc', 1, 2, 'b', 'b'))).toBeNull();
  });
});
