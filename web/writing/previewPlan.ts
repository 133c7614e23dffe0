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
  // The pieces are cut from the HTML itself, the line feed added to the last
  // one alone: HTML and line feed joined would be flattened into a second copy
  // of the whole HTML, which the pieces would then keep alive.
  const added = html === '' || html.endsWith('\n') ? 0 : 1;
  const { ends } = plan;
  if (ends.length === 0 ? html !== '' : ends[ends.length - 1]! + offset !== html.length + added) return null;
  const pieces = new Array<string>(ends.length);
  let from = 0;
  for (let i = 0; i < ends.length; i++) {
    const to = Math.min(ends[i]! + offset, html.length);
    pieces[i] = html.slice(from, to);
    from = to;
  }
  if (added === 1) pieces[ends.length - 1] += '\n';
  return pieces;
}
