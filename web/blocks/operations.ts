// Operations on a block list. Lists and blocks are values: nothing here changes
// the list it is given or a block in it, and a block an operation does not
// touch is carried over as it is, so it keeps writing its own source.
//
// When an operation has nothing to do (unknown id, a move that changes
// nothing, a conversion to the block's own type) it returns the very list it
// was given, so callers can skip the commit with a reference check.

import { type Block, type BlockType, cloneBlock, createBlock } from './model';
import { cutCodeUnits, removeWhiteSpace } from './text';
import { movedBlock } from './sources';

/** Longest image alt text a conversion carries over, in UTF-16 code units. */
const CONVERTED_ALT_MAX = 80;

export function blockIndex(blocks: readonly Block[], id: string): number {
  return blocks.findIndex((b) => b.id === id);
}

function movedTo(blocks: readonly Block[], from: number, to: number): Block[] {
  const next = blocks.slice();
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, movedBlock(moved));
  return next;
}

/** Lays the patch over every block with the id; the source stays, so only real changes rewrite the block. */
export function patchBlock(blocks: readonly Block[], id: string, patch: Partial<Block>): Block[] {
  return blocks.map((b) => (b.id === id ? { ...b, ...patch } : b));
}

/** Moves the block so that it stands before the block that was at `index` (the length: at the end). */
export function moveBlockTo<L extends readonly Block[]>(blocks: L, id: string, index: number): L | Block[] {
  const from = blockIndex(blocks, id);
  if (from < 0 || Number.isNaN(index)) return blocks;
  let to = Math.min(blocks.length, Math.max(0, Math.trunc(index)));
  if (to > from) to -= 1;
  return to === from ? blocks : movedTo(blocks, from, to);
}

export function moveBlockBy<L extends readonly Block[]>(blocks: L, id: string, delta: number): L | Block[] {
  const from = blockIndex(blocks, id);
  if (from < 0) return blocks;
  const to = from + delta;
  if (!Number.isInteger(to) || to < 0 || to >= blocks.length || to === from) return blocks;
  return movedTo(blocks, from, to);
}

export function removeBlock<L extends readonly Block[]>(blocks: L, id: string): L | Block[] {
  if (blockIndex(blocks, id) < 0) return blocks;
  return blocks.filter((b) => b.id !== id);
}

/** A copy right after the block, with a new id; it keeps source and gap, so unchanged it writes the same Markdown. */
export function duplicateBlock<L extends readonly Block[]>(blocks: L, id: string): L | Block[] {
  const at = blockIndex(blocks, id);
  if (at < 0) return blocks;
  const original = blocks[at];
  const copy = cloneBlock(original);
  copy.id = createBlock(original.type).id;
  const next = blocks.slice();
  next.splice(at + 1, 0, copy);
  return next;
}

/** A new default block of the type after the block with the id; at the end when there is none. */
export function insertBlockAfter(blocks: readonly Block[], id: string | null | undefined, type: BlockType): Block[] {
  const block = createBlock(type);
  const at = id == null ? -1 : blockIndex(blocks, id);
  const next = blocks.slice();
  if (at < 0) next.push(block);
  else next.splice(at + 1, 0, block);
  return next;
}

function carriedText(old: Block): string {
  if (old.type === 'columns') return (old.columns ?? []).join('\n');
  if (old.type === 'image') return old.alt || old.src || '';
  return old.text ?? '';
}

/**
 * The block changed to another type in place, keeping its id and carrying its
 * content over. Level, tone, language, ratio, list flags, gap and source are
 * not carried: the converted block is always written from its fields.
 */
export function convertBlock<L extends readonly Block[]>(blocks: L, id: string, type: BlockType): L | Block[] {
  const at = blockIndex(blocks, id);
  if (at < 0) return blocks;
  const old = blocks[at];
  if (old.type === type) return blocks;

  const block = createBlock(type, old.id);
  switch (type) {
    case 'image':
      block.alt = cutCodeUnits(old.text ?? '', CONVERTED_ALT_MAX);
      block.src = '';
      break;
    case 'divider':
      break;
    case 'columns':
      block.columns = [old.text || old.alt || old.src || '', ''];
      block.text = '';
      break;
    case 'list':
      block.ordered = false;
      block.text = old.text ?? '';
      break;
    default:
      block.text = carriedText(old);
  }
  // The block is written anew, but the document around it keeps its ends.
  if (old.source?.ends) block.source = { text: '', sig: '', ends: old.source.ends };
  const next = blocks.slice();
  next[at] = block;
  return next;
}

/** Non-white-space UTF-16 code units of all block texts (column texts for columns; nothing for images and dividers). */
export function countBlockChars(blocks: readonly Block[]): number {
  let total = 0;
  for (const b of blocks) {
    if (b.type === 'image' || b.type === 'divider') continue;
    const text = b.type === 'columns' ? (b.columns ?? []).join('') : b.text ?? '';
    total += removeWhiteSpace(text).length;
  }
  return total;
}
