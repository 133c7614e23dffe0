// The block model: a Markdown document seen as a column of typed blocks. The
// records, their constants, new blocks and copies. Every parsed block remembers
// the exact lines it came from (sources.ts), so a block nobody touched is
// written back as those lines; the text and line rules that reading and
// writing share are in text.ts.

export type BlockType =
  | 'heading'
  | 'paragraph'
  | 'quote'
  | 'list'
  | 'code'
  | 'image'
  | 'divider'
  | 'callout'
  | 'columns';

/** The block types in the order the type menu shows them. */
export const blockTypes: readonly BlockType[] = Object.freeze([
  'heading',
  'paragraph',
  'quote',
  'list',
  'code',
  'image',
  'divider',
  'callout',
  'columns',
]);

export const blockTypeLabels: Readonly<Record<BlockType, string>> = Object.freeze({
  heading: '标题',
  paragraph: '正文',
  quote: '引用',
  list: '列表',
  code: '代码',
  image: '图片',
  divider: '分割线',
  callout: '提示块',
  columns: '分栏',
});

export const fenceMarker = '```';
export const containerMarker = ':::';
/** Stands in for a blank block text so the block survives a round trip. */
export const zeroWidthPlaceholder = '\u200b';

export const columnRatios = Object.freeze(['1:1', '1:2', '2:1', '1:1:1'] as const);
export type ColumnRatio = (typeof columnRatios)[number];

export const calloutTones = Object.freeze(['tip', 'note', 'warning', 'danger'] as const);
export type CalloutTone = (typeof calloutTones)[number];

export type ListMarker = '-' | '*' | '+';

export interface BlockSource {
  /** The block's exact source lines joined with LF (CR LF already made LF). */
  readonly text: string;
  /** `blockSignature` of the block as it was parsed. */
  readonly sig: string;
  /**
   * What stood between this block and the next one in the text, exactly as
   * read: the line end of its last line and every blank line after it, each
   * with its line end ("\n" when the two touched). Absent on the last block.
   */
  readonly after?: string;
  /** The source of the block that followed this one in the text. */
  readonly next?: BlockSource;
  /** The blank lines around all blocks of the text it was read from. */
  readonly ends?: DocumentEnds;
}

/** What stood before the first block (blank lines, each with its line end) and after the last one (its line end and the blank lines after it). */
export interface DocumentEnds {
  readonly lead: string;
  readonly trail: string;
}

export interface Block {
  id: string;
  type: BlockType;
  /** Lines separated by LF; empty for image, divider and columns. May hold inline HTML. */
  text: string;
  level?: number;
  ordered?: boolean;
  tone?: string;
  ratio?: string;
  alt?: string;
  src?: string;
  lang?: string;
  columns?: string[];
  lineIndents?: number[];
  lineBreaks?: boolean[];
  marker?: ListMarker;
  start?: number;
  indented?: boolean;
  /** Blank lines that followed the block in the source, counted up to 3. */
  gap?: number;
  source?: BlockSource;
}

// ---------------------------------------------------------------------------
// Ids

let blockIdCounter = 0;

/** A page-unique id: the type, "-new-" and a number that only ever grows. */
export function newBlockId(type: BlockType): string {
  blockIdCounter += 1;
  return `${type}-new-${blockIdCounter}`;
}

export function createBlock(type: BlockType, id?: string): Block {
  const blockId = id ?? newBlockId(type);
  switch (type) {
    case 'heading':
      return { id: blockId, type, level: 2, text: '标题' };
    case 'list':
      return { id: blockId, type, ordered: false, text: '列表项' };
    case 'code':
      return { id: blockId, type, lang: '', text: '' };
    case 'image':
      return { id: blockId, type, src: '', alt: '', text: '' };
    case 'callout':
      return { id: blockId, type, tone: 'tip', text: '提示' };
    case 'columns':
      return { id: blockId, type, ratio: '1:1', columns: ['', ''], text: '' };
    default:
      return { id: blockId, type, text: '' };
  }
}

/** A copy whose lists are fresh; id, source and the rest stay as they were. */
export function cloneBlock(block: Block): Block {
  const copy: Block = { ...block };
  if (block.columns) copy.columns = block.columns.slice();
  if (block.lineIndents) copy.lineIndents = block.lineIndents.slice();
  if (block.lineBreaks) copy.lineBreaks = block.lineBreaks.slice();
  return copy;
}

export function normalizeRatio(value?: string | null): ColumnRatio {
  return value != null && (columnRatios as readonly string[]).includes(value)
    ? (value as ColumnRatio)
    : '1:1';
}

export function isCalloutTone(value?: string | null): value is CalloutTone {
  return value != null && (calloutTones as readonly string[]).includes(value);
}
