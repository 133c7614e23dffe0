// Whether a block, written out, would take in what follows it: a fence or a
// container left open runs to the end of the document in the block dialect,
// and a fence, a comment or a preformatted element left open does so in the
// renderer; next to a block it touches, an HTML block runs into it too. Both
// readers are asked with a stand-in line after the block.
import { parseBlocks, serializeBlock, type Block } from '../../blocks';
import { markdownRenderer } from '../../convert';

const standIn = 'velmora-next-block';

function takesIn(written: string, separator: string, next: string, opens: string): boolean {
  const text = written + separator + next;
  const blocks = parseBlocks(text);
  if (blocks[blocks.length - 1]?.source?.text !== next) return true;
  const line = text.split('\n').length - 1;
  return !markdownRenderer.parse(text, {}).some((token) => token.level === 0 && token.type === opens && token.map?.[0] === line);
}

/** True when the block's Markdown would reach past the block: after a blank line, or, when `touching`, on the next line. */
export function reachesPast(block: Block, touching: boolean): boolean {
  const written = serializeBlock(block);
  if (takesIn(written, '\n\n', standIn, 'paragraph_open')) return true;
  return touching && takesIn(written, '\n', `# ${standIn}`, 'heading_open');
}
