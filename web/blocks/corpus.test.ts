// Real documents through the block list: the fixtures and every package
// README under node_modules. A round trip must not change how the renderer
// reads the document; an edit of one block must leave every other byte as it
// was; and removing or moving a block must leave the blocks around it
// rendering as after the same edit made by hand in the text.
//
// The renderer is the page's own, with its highlighting kept per fence text:
// the same fences come back in every rendering of a document, and guessing
// the language of every unlabelled fence anew would make this test slow.

import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { highlightFence, markdownRenderer } from '../convert/renderer';
import { type Block, moveBlockBy, parseBlocks, patchBlock, removeBlock, serializeBlock, serializeBlocks } from './index';

const highlighted = new Map<string, string>();
const renderOptions = {
  ...markdownRenderer.options,
  highlight: (content: string, word: string) => {
    const key = `${word}\u0000${content}`;
    let html = highlighted.get(key);
    if (html === undefined) {
      html = highlightFence(content, word);
      highlighted.set(key, html);
    }
    return html;
  },
};
const render = (text: string) => {
  const env = {};
  return markdownRenderer.renderer.render(markdownRenderer.parse(text, env), renderOptions, env);
};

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
      // Only a text with CR LF line ends comes back as another text: only that one is rendered twice.
      else if (written !== text && blocks.length > 0 && render(written) !== render(text)) changed.push(`${name}: rendering`);
    }
    expect(changed).toEqual([]);
  });

  it('give white space on blank lines back as it stood', () => {
    const changed: string[] = [];
    for (const [name, text] of docs) {
      // Every blank line made " \t" (its CR kept), the line after the first block among them.
      const spaced = text.split('\n').map((line) => (line.trim() === '' ? ` \t${line.endsWith('\r') ? '\r' : ''}` : line)).join('\n');
      const blocks = parseBlocks(spaced);
      if (blocks.length > 0 && serializeBlocks(blocks) !== spaced.replace(/\r\n/g, '\n')) changed.push(name);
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

// ---------------------------------------------------------------------------
// Removals and moves. What a writer would do in the text:
//
// - removing a block deletes its lines; the blank lines that parted it from
//   the block before stay, or, where it touched that block, those that parted
//   it from the next one (so blocks that touched it on both sides now touch);
// - moving a block down or up by one takes it out so, and puts it after the
//   next block (before the previous one) with a blank line on each side.
//
// Where that would make two neighbours read as one block, the writer puts a
// blank line between them. The written document must hold the same bytes as
// the original before and after the few blocks around the edit, and those
// blocks must render as the edit by hand renders.

/** The document cut into what stands before the first block, the blocks' sources, the separators between them and what follows the last. */
interface Layout {
  lead: string;
  sources: string[];
  separators: string[];
  trail: string;
}

/** The layout found in the text itself: each source is searched after the end of the one before. */
function layoutOf(text: string, blocks: readonly Block[]): Layout {
  const sources = blocks.map((b) => b.source!.text);
  const starts: number[] = [];
  let from = 0;
  for (const source of sources) {
    const at = text.indexOf(source, from);
    starts.push(at);
    from = at + source.length;
  }
  const separators = sources.slice(1).map((_, k) => text.slice(starts[k] + sources[k].length, starts[k + 1]));
  return { lead: text.slice(0, starts[0]), sources, separators, trail: text.slice(from) };
}

const hasBlankLine = (separator: string) => separator.indexOf('\n') !== separator.lastIndexOf('\n');

/** The sources lo..hi with the separators between them. */
function windowText(sources: readonly string[], separators: readonly string[], lo: number, hi: number): string {
  let text = sources[lo];
  for (let k = lo + 1; k <= hi; k++) text += separators[k - 1] + sources[k];
  return text;
}

/** What a text reads as: each block's type and source. */
const readOf = (text: string) => parseBlocks(text).map((b) => `${b.type}:${b.source!.text}`);

/**
 * The edit by hand, as the blocks lo..hi of the new order with their
 * separators. The neighbours at `junction` (index of the block before) may
 * run on as one list or quote (the line that parted two lists went: one list,
 * as a renderer read it anyway); where they would read as other blocks
 * (paragraphs running into each other), a blank line parts them. Null when
 * even that reads otherwise (two pieces of indented code that now meet): such
 * an edit is not compared.
 */
function byHand(sources: string[], separators: string[], lo: number, hi: number, junction: number): string | null {
  const want = sources.slice(lo, hi + 1).map((source) => readOf(source)[0]);
  const same = (read: string[], expected: string[]) => read.length === expected.length && read.every((r, k) => r === expected[k]);
  let text = windowText(sources, separators, lo, hi);
  const read = readOf(text);
  if (same(read, want)) return text;
  const j = junction - lo;
  if (j >= 0 && j + 1 < want.length) {
    const [type] = want[j].split(':', 1);
    const merged = `${type}:${sources[junction]}${separators[junction]}${sources[junction + 1]}`;
    if ((type === 'list' || type === 'quote') && want[j + 1].startsWith(`${type}:`) && same(read, [...want.slice(0, j), merged, ...want.slice(j + 2)])) return text;
    separators[junction] = '\n\n';
    text = windowText(sources, separators, lo, hi);
    if (same(readOf(text), want)) return text;
  }
  return null;
}

interface Outcome {
  edits: number;
  faults: string[];
}

/** Checks one written document against the hand edit of the blocks from..to of the original. */
function compare(outcome: Outcome, label: string, original: string, layout: Layout, from: number, to: number, written: string, hand: string | null) {
  if (hand === null) return;
  outcome.edits += 1;
  const starts = [layout.lead.length];
  for (let k = 1; k < layout.sources.length; k++) starts.push(starts[k - 1] + layout.sources[k - 1].length + layout.separators[k - 1].length);
  const prefix = original.slice(0, starts[from]);
  const suffix = original.slice(starts[to] + layout.sources[to].length);
  if (!written.startsWith(prefix) || !written.endsWith(suffix) || written.length < prefix.length + suffix.length) {
    outcome.faults.push(`${label}: bytes changed away from the edit`);
    return;
  }
  const middle = written.slice(prefix.length, written.length - suffix.length);
  if (middle !== hand && render(middle) !== render(hand)) outcome.faults.push(`${label}: renders apart`);
}

describe('removing and moving blocks of documents read from disk', () => {
  it('leaves the blocks around a removal rendering as after deleting its lines by hand', { timeout: 300_000 }, () => {
    const outcome: Outcome = { edits: 0, faults: [] };
    for (const [name, text] of docs) {
      const blocks = parseBlocks(text);
      if (blocks.length === 0) continue;
      const original = serializeBlocks(blocks);
      const layout = layoutOf(original, blocks);
      const n = blocks.length;
      for (let k = 0; k < n; k++) {
        const written = serializeBlocks(removeBlock(blocks, blocks[k].id));
        if (n === 1) {
          if (written !== '') outcome.faults.push(`${name}: the only block left text behind`);
          continue;
        }
        const sources = layout.sources.filter((_, j) => j !== k);
        const separators = layout.separators.slice();
        if (k === 0) separators.splice(0, 1);
        else if (k === n - 1) separators.splice(k - 1, 1);
        else separators.splice(k - 1, 2, hasBlankLine(separators[k - 1]) ? separators[k - 1] : separators[k]);
        // The blocks around the removed one, in the original's numbering and in the new one.
        const lo = Math.max(0, k - 2);
        const hi = Math.min(n - 1, k + 2);
        const hand = byHand(sources, separators, lo, hi - 1, k - 1);
        compare(outcome, `${name}: removing block ${k + 1} (${blocks[k].type})`, original, layout, lo, hi, written, hand);
      }
    }
    expect(outcome.faults).toEqual([]);
    expect(outcome.edits).toBeGreaterThan(10_000);
  });

  it.each([
    ['down', 1],
    ['up', -1],
  ])('leaves the blocks around a move %s rendering as after moving its lines by hand', { timeout: 300_000 }, (_, delta) => {
    const outcome: Outcome = { edits: 0, faults: [] };
    for (const [name, text] of docs) {
      const blocks = parseBlocks(text);
      const n = blocks.length;
      if (n < 2) continue;
      const original = serializeBlocks(blocks);
      const layout = layoutOf(original, blocks);
      for (let k = 0; k < n; k++) {
        const to = k + delta;
        if (to < 0 || to >= n) continue;
        const written = serializeBlocks(moveBlockBy(blocks, blocks[k].id, delta));
        // The two blocks that change places are a and a + 1; the moved one lands at `to`.
        const a = Math.min(k, to);
        const sources = layout.sources.slice();
        [sources[a], sources[a + 1]] = [sources[a + 1], sources[a]];
        const separators = layout.separators.slice();
        // The moved block stands apart at its new place ...
        for (const j of [to - 1, to]) if (j >= 0 && j < separators.length) separators[j] = '\n\n';
        // ... and the blocks that stood before and after it meet as after a removal.
        const join = delta > 0 ? k - 1 : k;
        if (k >= 1 && k + 1 < n) separators[join] = hasBlankLine(layout.separators[k - 1]) ? layout.separators[k - 1] : layout.separators[k];
        const lo = Math.max(0, a - 2);
        const hi = Math.min(n - 1, a + 3);
        const hand = byHand(sources, separators, lo, hi, join);
        compare(outcome, `${name}: moving block ${k + 1} (${blocks[k].type}) ${delta > 0 ? 'down' : 'up'}`, original, layout, lo, hi, written, hand);
      }
    }
    expect(outcome.faults).toEqual([]);
    expect(outcome.edits).toBeGreaterThan(10_000);
  });
});
