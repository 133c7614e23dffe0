// Where the preview's page cuts the converted HTML into top-level pieces, and
// how it cuts the large ones, worked out beside the conversion, off the
// page's thread: cutting the HTML of a 1 MB paste (up to 20 MB with the
// platform's inline styles) and again its large pieces held the page for
// seconds. The cuts are the ones splitTopLevel and cutLargePiece make.
import { splitTopLevel } from './htmlBlocks';
import { cutLargePiece, type CutPiece } from './largePieces';

export interface PreviewPlan {
  /** The length of the HTML it was made for. */
  length: number;
  /** Where each top-level piece ends, a line feed added to an HTML that lacks its last one. */
  ends: Uint32Array;
  /** The large pieces, by their index, already cut into parts. */
  large: Map<number, CutPiece>;
  /**
   * The HTML as the pieces it reached the page in (conversionWire.ts), when
   * it did: the page's pieces are cut from them, and the whole HTML is never
   * read, which would make the engine join it into one text.
   */
  source?: readonly string[];
}

/** The HTML as the page cuts it: the converter trims its output, and the last piece gets back its line feed. */
export function withLastLineFeed(html: string): string {
  return html.endsWith('\n') || html === '' ? html : `${html}\n`;
}

export function previewPlan(html: string): PreviewPlan {
  const pieces = splitTopLevel(withLastLineFeed(html));
  const ends = new Uint32Array(pieces.length);
  const large = new Map<number, CutPiece>();
  let at = 0;
  pieces.forEach((piece, i) => {
    at += piece.length;
    ends[i] = at;
    const parts = cutLargePiece(piece);
    if (parts !== null) large.set(i, parts);
  });
  return { length: html.length, ends, large };
}

/**
 * The pieces of `html` by the plan made for its end from `offset` on (what
 * stands before it joins the first piece); null when the plan does not fit.
 */
export function plannedPieces(html: string, plan: PreviewPlan, offset: number): string[] | null {
  if (offset < 0 || plan.length + offset !== html.length) return null;
  const source = offset === 0 && plan.source && piecesLength(plan.source) === html.length ? plan.source : null;
  // The pieces are cut from the HTML itself, the line feed added to the last
  // one alone: HTML and line feed joined would be flattened into a second copy
  // of the whole HTML, which the pieces would then keep alive.
  const lastUnit = source ? (source.at(-1)?.at(-1) ?? '') : html.at(-1) ?? '';
  const added = html.length === 0 || lastUnit === '\n' ? 0 : 1;
  const { ends } = plan;
  if (ends.length === 0 ? html.length !== 0 : ends[ends.length - 1]! + offset !== html.length + added) return null;
  const cut = source ? cutter(source) : (from: number, to: number) => html.slice(from, to);
  const pieces = new Array<string>(ends.length);
  let from = 0;
  for (let i = 0; i < ends.length; i++) {
    const to = Math.min(ends[i]! + offset, html.length);
    pieces[i] = cut(from, to);
    from = to;
  }
  if (added === 1) pieces[ends.length - 1] += '\n';
  return pieces;
}

/** The length of the text some pieces make, read without joining them. */
export function piecesLength(pieces: readonly string[]): number {
  let length = 0;
  for (const piece of pieces) length += piece.length;
  return length;
}

/** Cuts stretches out of the text the pieces make, asked for in order, each from where the last ended. */
function cutter(source: readonly string[]): (from: number, to: number) => string {
  // The source piece the next stretch starts in, and where that piece starts.
  let k = 0;
  let start = 0;
  return (from, to) => {
    while (k < source.length && start + source[k]!.length <= from) start += source[k++]!.length;
    let stretch = '';
    for (let at = from; at < to; ) {
      const piece = source[k]!;
      const end = Math.min(to, start + piece.length);
      stretch += piece.slice(at - start, end - start);
      at = end;
      if (at === start + piece.length) start += source[k++]!.length;
    }
    return stretch;
  };
}
