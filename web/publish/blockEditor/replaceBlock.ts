// The replace panel's rule: what a block becomes when its whole content is
// replaced, or why it cannot be.
import { pictureDestination, type Block } from '../../blocks';
import { reachesPast } from './reachesPast';

export const badImageAddressMessage = '这个地址带换行，会破坏图片行；换个地址试试';
export const emptyReplacementMessage = '不能替换成空内容：空区块存盘时会整块消失。要删这块请用「删除」';
export const reachingReplacementMessage = '这段内容会把后面的区块都吞进去（以 ```、~~~ 或 ::: 开头的一行，或没有收尾的 HTML）：换个写法再替换';

export type ReplaceResult = { ok: true; patch: Partial<Block> } | { ok: false; error: string };

/**
 * An image takes an address and a caption (a blank address empties the slot;
 * the address is written as every picture address is, `pictureDestination`);
 * every other block takes the content as Markdown source, as typed, unless
 * that source would run on past the block and swallow the rest of the
 * document.
 */
export function replaceBlockContent(block: Block, input: string, caption: string): ReplaceResult {
  if (block.type === 'image') {
    const src = pictureDestination(input.trim());
    if (src === null) return { ok: false, error: badImageAddressMessage };
    return { ok: true, patch: { src, alt: caption.trim() } };
  }
  const text = input.trim();
  if (text === '') return { ok: false, error: emptyReplacementMessage };
  if (reachesPast({ ...block, text }, block.source?.after === '\n')) return { ok: false, error: reachingReplacementMessage };
  return { ok: true, patch: { text } };
}
