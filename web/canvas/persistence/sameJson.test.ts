import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { sameJson } from './sameJson';

const reparsed = (value: unknown): unknown => JSON.parse(JSON.stringify(value));

describe('sameJson', () => {
  it('a value matches its own read-back; a yes always means the same text', () => {
    fc.assert(
      fc.property(fc.jsonValue(), (value) => {
        expect(sameJson(value, reparsed(value))).toBe(true);
      }),
      { numRuns: 500 },
    );
    // Arbitrary pairs, many of them near each other, with what JSON drops or changes.
    const loose = fc.letrec((tie) => ({
      leaf: fc.oneof(fc.constantFrom(0, -0, 1, NaN, Infinity, null, undefined, '', 'a', true, false), fc.integer({ min: -2, max: 2 })),
      node: fc.oneof({ depthSize: 'small' }, tie('leaf'), fc.array(tie('node'), { maxLength: 3 }), fc.dictionary(fc.constantFrom('a', 'b', '1'), tie('node'), { maxKeys: 3 })),
    })).node;
    fc.assert(
      fc.property(loose, fc.jsonValue(), (value, other) => {
        for (const text of [JSON.stringify(other), JSON.stringify(value)]) {
          if (text === undefined) continue;
          const parsed = JSON.parse(text) as unknown;
          if (sameJson(value, parsed)) expect(JSON.stringify(value)).toBe(text);
        }
      }),
      { numRuns: 2000 },
    );
  });

  it.each([
    ['member order', { a: 1, b: 2 }, { b: 2, a: 1 }],
    ['a member JSON leaves out', { a: 1, b: undefined }, { a: 1 }],
    ['an array against an object with index keys', [1], { 0: 1 }],
    ['a value whose toJSON writes something else', new (class { a = 1; toJSON() { return { a: 2 }; } })(), { a: 1 }],
    ['NaN, written as null', [NaN], [null]],
    ['one leaf deep down', { m: [{ x: 1, t: '画' }] }, { m: [{ x: 1, t: '画 ' }] }],
  ])('answers no for %s', (_, value, parsed) => {
    expect(sameJson(value, parsed)).toBe(false);
  });
});
