import { describe, expect, it } from 'vitest';
import { limitTyped } from './LimitedInput';

describe('limitTyped', () => {
  it.each([
    ['within the limit', 'ab', 'abc', 4, 'abc'],
    ['the unit past a full field is refused', 'abcd', 'abcde', 4, 'abcd'],
    ['a paste into room for two is cut to fit', 'ab', 'abcdef', 4, 'abcd'],
    ['deleting from an over-long stored title works', 'abcdef', 'abcde', 4, 'abcde'],
    ['typing into an over-long title is refused', 'abcdef', 'abcdefg', 4, 'abcdef'],
    ['the cut keeps a surrogate pair whole', 'ab', 'abc😀', 4, 'abc'],
    ['no limit takes everything', 'a', 'a'.repeat(99), undefined, 'a'.repeat(99)],
  ])('%s', (_case, previous, next, max, expected) => {
    expect(limitTyped(previous, next, max)).toBe(expected);
  });
});
