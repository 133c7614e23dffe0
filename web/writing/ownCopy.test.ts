import { describe, expect, it } from 'vitest';
import { ownCopy, ownSlice } from './ownCopy';

describe('ownCopy and ownSlice', () => {
  it('keep every code unit, lone surrogates included', () => {
    const source = 'head 中文\u0000\n"\\ x\ude00y \ud83d tail';
    for (let from = 0; from < source.length; from++)
      for (let to = from; to <= source.length; to++) {
        expect(ownSlice(source, from, to)).toBe(source.slice(from, to));
        expect(ownCopy(source.slice(from, to))).toBe(source.slice(from, to));
      }
  });
});
