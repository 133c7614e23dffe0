import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { atxHeadingPattern, extractOutline, insideFence, OutlineWalk, outlineDepths, outlineLabel, type OutlineEntry } from './outline';

// The outline as its definition reads: every line matched against the
// pattern, the fence lines before it counted from the start.
function definitionOutline(text: string): OutlineEntry[] {
  const entries: OutlineEntry[] = [];
  let offset = 0;
  for (const line of text.split('\n')) {
    const m = atxHeadingPattern.exec(line);
    if (m && !insideFence(text, offset)) {
      entries.push({ level: m[2].length, text: (m[3] ?? '').replace(/\s+#+\s*$/, '').trim(), offset });
    }
    offset += line.length + 1;
  }
  return entries;
}

const brief = (text: string) => extractOutline(text).map(({ level, text: t, offset }) => [level, t, offset]);

describe('extractOutline', () => {
  it.each([
    ['a lone mark is an empty level-1 heading', '#', [[1, '', 0]]],
    ['three spaces of indentation are allowed', '   # Three', [[1, 'Three', 0]]],
    ['four spaces make it code', '    # Four', []],
    ['a tab does not count as indentation', '\t# Tab', []],
    ['no white space after the marks', '#Title', []],
    ['seven marks', '####### Seven', []],
    ['six marks', '###### Six', [[6, 'Six', 0]]],
    ['a mark inside the content stays', '# C#', [[1, 'C#', 0]]],
    ['a closing sequence and trailing spaces go', '## Title ##   ', [[2, 'Title', 0]]],
    ['only marks after the marks', '# ##', [[1, '##', 0]]],
    ['only the last closing sequence goes', '# a # #', [[1, 'a #', 0]]],
    ['an ideographic space after the mark', '#\u3000标题', [[1, '标题', 0]]],
    ['a quoted heading is not listed', '> # x', []],
    ['Setext headings are not listed', 'Title\n=====\nOther\n-----', []],
    ['a heading inside an HTML block is listed', '<div>\n# In html\n</div>', [[1, 'In html', 6]]],
    ['a fenced heading is skipped', '```\n# no\n```\n# yes', [[1, 'yes', 13]]],
    ['tildes close a backtick fence', '```js\n# no\n~~~\n# yes', [[1, 'yes', 15]]],
    ['a longer fence is closed by any fence line', '````\n# no\n```\n# yes', [[1, 'yes', 14]]],
    ['an unclosed fence hides everything after it', '# a\n```\n# b\n# c', [[1, 'a', 0]]],
    ['a fence indented by four spaces does not count', '    ```\n# yes', [[1, 'yes', 8]]],
    ['a fence after a lone CR counts as a line start', 'x\r```\n# no', []],
    ['CR LF line ends: offsets count the CRs', '# A\r\ntext\r\n## B\r\n', [[1, 'A', 0], [2, 'B', 11]]],
    ['a CR inside the content makes no heading', '# a\rb', []],
  ])('%s', (_name, text, expected) => {
    expect(brief(text)).toEqual(expected);
    expect(extractOutline(text)).toEqual(definitionOutline(text));
  });

  it('CR LF and LF give the same entries', () => {
    const lf = '# One\n\n```\n# hidden\n```\n\n## Two ##\n### Three';
    const crlf = lf.replace(/\n/g, '\r\n');
    expect(extractOutline(crlf).map((e) => [e.level, e.text])).toEqual(extractOutline(lf).map((e) => [e.level, e.text]));
    expect(extractOutline(crlf).map((e) => e.offset)).toEqual([0, 31, 42]);
  });

  it('agrees with the definition on arbitrary texts', () => {
    const piece = fc.constantFrom('#', '##', ' ', '   ', '\t', '\n', '\r', '\r\n', '\u2028', '\u3000', 'a', 'C#', '```', '~~~', '``', '>', '####### ');
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 40 }), (pieces) => {
        const text = pieces.join('');
        expect(extractOutline(text)).toEqual(definitionOutline(text));
      }),
      { numRuns: 3000 },
    );
  });

  // A line that straddles a stretch's end, a fence opened in one stretch and
  // closed in another, a CR or U+2028 line start just past a stretch's end.
  it('read a stretch at a time, gives what it gives in one go', () => {
    const piece = fc.constantFrom('# a', '## b ##', ' ', '\n', '\r', '\r\n', '\u2028', 'x', '```', '~~~', '\n```\n', '> # q');
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 40 }), fc.integer({ min: 1, max: 12 }), (pieces, units) => {
        const text = pieces.join('');
        const walk = new OutlineWalk(text);
        let steps = 0;
        while (!walk.advance(units)) steps++;
        expect(walk.done).toBe(true);
        expect(steps).toBeLessThanOrEqual(text.length);
        expect(walk.entries).toEqual(extractOutline(text));
      }),
      { numRuns: 2000 },
    );
  });

  // Linear time is for the benchmark to show; these only have to finish.
  it('reads hostile headings', () => {
    const wide = '# a' + ' '.repeat(50_000) + 'b';
    expect(brief(wide)).toEqual([[1, 'a' + ' '.repeat(50_000) + 'b', 0]]);
    expect(brief('# a' + ' '.repeat(50_000) + '\rb')).toEqual([]);
    const fenced = '```\ncode\n```\n'.repeat(200) + '## h\n'.repeat(5000);
    const entries = extractOutline(fenced);
    expect(entries).toHaveLength(5000);
    expect(entries[0].offset).toBe(2600);
  });
});

describe('insideFence', () => {
  it.each([
    ['```\nx', 4, true],
    ['```\nx\n```\ny', 10, false],
    ['x', 0, false],
    ['  ~~~ info\nx', 11, true],
    ['\u2028```\nx', 5, true],
  ])('%j at %i', (text, offset, expected) => {
    expect(insideFence(text, offset)).toBe(expected);
  });
});

describe('outlineDepths', () => {
  it.each([
    [[1, 3, 2, 2, 1], [0, 1, 1, 1, 0]],
    [[3, 1, 2], [0, 0, 1]],
    [[2, 4, 6, 3], [0, 1, 2, 1]],
    [[], []],
  ])('%j -> %j', (levels, depths) => {
    expect(outlineDepths(levels.map((level) => ({ level })))).toEqual(depths);
  });
});

it('outlineLabel names an empty heading', () => {
  expect(outlineLabel({ text: '' })).toBe('(无标题)');
  expect(outlineLabel({ text: 'x' })).toBe('x');
});
