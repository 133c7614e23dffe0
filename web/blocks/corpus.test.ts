// Real documents through the block list: the fixtures and every package
// README under node_modules. A round trip must not change how a renderer reads
// the document, and an edit of one block must leave every other byte as it
// was, so the rest of the article renders exactly as before.
//
// The renderer is markdown-it with the page's options but without code
// highlighting: highlighting follows the fences, which the structure already
// shows, and guessing the language of every unlabelled fence would make this
// test slow.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { type Block, parseBlocks, patchBlock, serializeBlock, serializeBlocks } from './index';

const renderer = new MarkdownIt('default', { html: true, linkify: true });
const render = (text: string) => renderer.render(text);

const root = fileURLToPath(new URL('../../', import.meta.url));
const fixtureDir = fileURLToPath(new URL('./__fixtures__/', import.meta.url));

function readmes(dir: string, found: string[] = []): string[] {
  let names: string[];
  try {
    names = readdirSync(dir);
  } catch {
    return found;
  }
  for (const name of names) {
    const path = join(dir, name);
    let isDir = false;
    try {
      isDir = statSync(path).isDirectory();
    } catch {
      continue;
    }
    if (isDir) readmes(path, found);
    else if (/^readme\.(md|markdown)$/i.test(name)) found.push(path);
  }
  return found;
}

function corpus(): Array<[string, string]> {
  const docs = new Map<string, string>();
  for (const name of readdirSync(fixtureDir).filter((f) => f.endsWith('.md')).sort()) {
    docs.set(readFileSync(join(fixtureDir, name), 'utf8'), `fixture ${name}`);
  }
  for (const path of readmes(join(root, 'node_modules')).sort()) {
    const text = readFileSync(path, 'utf8');
    if (!docs.has(text)) docs.set(text, path.slice(root.length));
  }
  return [...docs].map(([text, name]) => [name, text]);
}

const docs = corpus();
const MARK = 'velmoraedit';

/** The block's main field with a word added: what typing at its end does. */
function editOf(block: Block): Partial<Block> | null {
  switch (block.type) {
    case 'divider':
      return null;
    case 'image':
      return { alt: `${block.alt ?? ''} ${MARK}` };
    case 'columns':
      return { columns: [`${block.columns?.[0] ?? ''} ${MARK}`, ...(block.columns ?? []).slice(1)] };
    default:
      return { text: `${block.text} ${MARK}` };
  }
}

/** Offsets of each block's source in the written document (all blocks unchanged). */
function sourceOffsets(blocks: readonly Block[]): number[] {
  const offsets: number[] = [];
  let at = blocks[0]?.source?.ends?.lead.length ?? 0;
  for (const block of blocks) {
    offsets.push(at);
    at += block.source!.text.length + (block.source!.after ?? '').length;
  }
  return offsets;
}

/** Up to `count` block positions spread over the document, each an editable block. */
function sample(blocks: readonly Block[], count: number): number[] {
  const editable = blocks.map((b, k) => (editOf(b) ? k : -1)).filter((k) => k >= 0);
  if (editable.length <= count) return editable;
  return Array.from({ length: count }, (_, n) => editable[Math.floor((n * editable.length) / count)]);
}

describe('documents read from disk', () => {
  it('has a corpus of real files', () => {
    expect(docs.length).toBeGreaterThan(100);
  });

  it('render as before after a round trip', () => {
    const changed: string[] = [];
    for (const [name, text] of docs) {
      const blocks = parseBlocks(text);
      const written = serializeBlocks(blocks);
      // Apart from CR LF nothing changes; a text with no blocks is empty.
      if (written !== (blocks.length === 0 ? '' : text.replace(/\r\n/g, '\n'))) changed.push(`${name}: text`);
      else if (blocks.length > 0 && render(written) !== render(text)) changed.push(`${name}: rendering`);
    }
    expect(changed).toEqual([]);
  });

  it('keep every byte outside an edited block', { timeout: 120_000 }, () => {
    const faults: string[] = [];
    let edits = 0;
    for (const [name, text] of docs) {
      const blocks = parseBlocks(text);
      if (blocks.length === 0) continue;
      const original = serializeBlocks(blocks);
      const offsets = sourceOffsets(blocks);
      const isFixture = name.startsWith('fixture ');
      for (const k of sample(blocks, isFixture ? blocks.length : 12)) {
        const edited = patchBlock(blocks, blocks[k].id, editOf(blocks[k])!);
        const written = serializeBlocks(edited);
        const from = offsets[k];
        const expected = original.slice(0, from) + serializeBlock(edited[k]) + original.slice(from + blocks[k].source!.text.length);
        edits += 1;
        if (written !== expected) faults.push(`${name}: block ${k + 1} (${blocks[k].type})`);
        // Where the text is the same, so is the rendering; the small
        // documents are rendered anyway, as the direct measure.
        else if (isFixture && render(written) !== render(expected)) faults.push(`${name}: block ${k + 1} renders apart`);
      }
    }
    expect(faults).toEqual([]);
    expect(edits).toBeGreaterThan(1000);
  });
});

// The places where a blank line between blocks that touched changes what the
// renderer reads. One block is edited; the rendering must be the original's
// with only that block's word changed.
describe('an edit next to blocks that touch', () => {
  it.each<[string, string, number, string, string]>([
    ['a tight list stays tight', '- item\n  continued\n- next', 2, 'next', 'NEXT'],
    ['a continued item stays in its list', '- item\n  continued\n- next', 1, 'continued', 'CONTINUED'],
    ['an underlined title stays a heading', 'Title\n-----\n\nbody', 0, 'Title', 'Heading'],
    ['a lazy line stays in the quote', '> quoted\ncontinued', 0, 'quoted', 'QUOTED'],
    ['a numbered line stays in its paragraph', 'text\n2. two', 0, 'text', 'TEXT'],
    ['markup around a heading line stays one markup block', '<div>\n# not a heading\n</div>', 1, 'not a heading', 'still not'],
    ['a nested list stays nested', '1. one\n   - sub\n2. two', 1, 'sub', 'SUB'],
  ])('%s', (_, text, k, word, replacement) => {
    const blocks = parseBlocks(text);
    const block = blocks[k];
    const edited = patchBlock(blocks, block.id, { text: block.text.replace(word, replacement) });
    expect(render(serializeBlocks(edited))).toBe(render(text.replace(word, replacement)));
  });
});
