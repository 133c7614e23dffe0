// Each __fixtures__/NN-name.md is a small document that shows one rule of the
// dialect; NN-name.json beside it holds the rule in words, the blocks it must
// parse to (source text without the signature), and `written` when writing
// the blocks back gives something other than the document itself.
// The .md files are read as raw bytes (see .gitattributes there): several hold
// CR, U+200B, U+3000 or U+FEFF on purpose.

import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { parseBlocks, serializeBlocks, unchangedSource, type Block } from './index';

interface Fixture {
  rule: string;
  blocks: Array<Omit<Block, 'source'> & { source: { text: string } }>;
  written?: string;
}

const dir = fileURLToPath(new URL('./__fixtures__/', import.meta.url));
const names = readdirSync(dir)
  .filter((f) => f.endsWith('.md'))
  .map((f) => f.slice(0, -3))
  .sort();

describe('fixture corpus', () => {
  it('pairs every document with its expectation', () => {
    const expectations = readdirSync(dir).filter((f) => f.endsWith('.json'));
    expect(expectations.map((f) => f.slice(0, -5)).sort()).toEqual(names);
    expect(names.length).toBeGreaterThan(30);
  });

  describe.each(names)('%s', (name) => {
    const markdown = readFileSync(`${dir}${name}.md`, 'utf8');
    const fixture = JSON.parse(readFileSync(`${dir}${name}.json`, 'utf8')) as Fixture;

    it(`parses: ${fixture.rule}`, () => {
      const blocks = parseBlocks(markdown);
      const seen = blocks.map(({ source, ...rest }) => ({ ...rest, source: { text: source?.text } }));
      expect(seen).toEqual(fixture.blocks);
      // A freshly parsed block always writes its own source.
      for (const block of blocks) expect(unchangedSource(block)).toBe(block.source!.text);
    });

    it('writes back', () => {
      const written = serializeBlocks(parseBlocks(markdown));
      expect(written).toBe(fixture.written ?? markdown);
      // What was written is already in normal form.
      expect(serializeBlocks(parseBlocks(written))).toBe(written);
    });
  });
});
