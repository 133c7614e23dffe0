import { describe, expect, it } from 'vitest';
import { clampedFindIndex, findCountLabel, nextFindIndex, previousFindIndex } from './findSteps';

describe('stepping through matches', () => {
  // [stored index, matches, shown, next, previous]
  const rows: Array<[string, number, number, number, number, number]> = [
    ['no matches', 0, 0, 0, 0, 0],
    ['no matches, a stale index', 7, 0, 0, 0, 0],
    ['the first of two', 0, 2, 0, 1, 1],
    ['the last wraps to the first', 1, 2, 1, 0, 0],
    ['one match', 0, 1, 0, 0, 0],
    ['an edit left fewer matches: the last is shown', 5, 3, 2, 0, 1],
    ['the cap', 4999, 5000, 4999, 0, 4998],
  ];
  it.each(rows)('%s', (_name, index, total, shown, next, previous) => {
    expect(clampedFindIndex(index, total)).toBe(shown);
    expect(nextFindIndex(index, total)).toBe(next);
    expect(previousFindIndex(index, total)).toBe(previous);
  });

  it('labels the shown match one-based, and none as "无结果"', () => {
    expect(findCountLabel(2, 12)).toBe('3 / 12');
    expect(findCountLabel(0, 0)).toBe('无结果');
  });
});
