// How a conversion crosses between the page and the conversion worker. The
// engine copies a text through a message slowly on both threads (about 300 ms
// for the 3.5 MB of HTML of a 1 MB document, measured in the program's own
// page), and that happened after every pause in typing: the document out, its
// HTML back. An edit changes a few characters of the one and a few pieces of
// the other, so a long text crosses as its change from the text that crossed
// before under the same name: how much of that one's start and end is kept,
// and what lies between. Each side keeps the last text of each name, and
// messages arrive in the order they were sent, so both always hold the same.
//
// What is new can still be long: after a 1 MB paste the HTML is all new, and
// the platform's inline styles make it 15-19 MB for a table or many headings,
// whose copy held the page for one to two seconds in one go. So the worker
// sends a long new stretch ahead of its answer in pieces, one message each:
// the page takes each in a task of its own, and frames are drawn between.
//
// The receiving side keeps each text as those pieces, never joined into one:
// joining the 37 pieces of a pasted megabyte's HTML (19 M code units) held
// the page for 150-250 ms in the task that took the answer. A change is made
// on the pieces (`changedPieces`), and the text handed on is their
// concatenation, which the engine keeps as its parts until something reads
// its characters (a copy, an export); the preview cuts its pieces out of
// the received ones (`piecesOf`, previewPlan.ts) without ever reading the
// whole.
import { differingRange } from './documentSync';
import type { Conversion, ConversionJob } from './previewConversion';
import { piecesLength } from './previewPlan';

/**
 * The previous text's first `head` and last `tail` code units, with `middle`
 * between them; or with the next `pieces` pieces that came ahead of the answer.
 */
export type TextChange = { head: number; tail: number } & ({ middle: string } | { pieces: number });

export type SentText = string | TextChange;

/** A stretch of new text, sent ahead of the answer that places it. */
export interface TextPiece {
  piece: string;
}

/** New text longer than this crosses in pieces of this length. */
export const pieceLength = 512 * 1024;

/** Texts shorter than this cross whole: their copy costs less than looking for the change. */
export const changesFrom = 64 * 1024;

export function textChange(previous: string, next: string): { head: number; tail: number; middle: string } {
  const range = differingRange(previous, next);
  if (range === null) return { head: previous.length, tail: 0, middle: '' };
  return { head: range.from, tail: previous.length - range.to, middle: range.insert };
}

/**
 * One direction's last texts, by name. With `ahead`, new text longer than a
 * piece goes to it in pieces and the change names how many.
 */
export function textSender(ahead?: (piece: TextPiece) => void): (name: string, text: string) => SentText {
  const last = new Map<string, string>();
  return (name, text) => {
    const previous = last.get(name) ?? '';
    last.set(name, text);
    const change = text.length >= changesFrom && previous.length >= changesFrom ? textChange(previous, text) : { head: 0, tail: 0, middle: text };
    if (!ahead || change.middle.length <= pieceLength) return change.head === 0 && change.tail === 0 ? text : change;
    let pieces = 0;
    for (let at = 0; at < change.middle.length; at = cutAfter(change.middle, at + pieceLength), pieces++) {
      ahead({ piece: change.middle.slice(at, cutAfter(change.middle, at + pieceLength)) });
    }
    return { head: change.head, tail: change.tail, pieces };
  };
}

// Pieces are well-formed texts: never a cut between the two halves of a pair of surrogates.
function cutAfter(text: string, at: number): number {
  if (at >= text.length) return text.length;
  const code = text.charCodeAt(at - 1);
  return code >= 0xd800 && code <= 0xdbff ? at + 1 : at;
}

/** A text kept as the pieces it crossed in, in order. */
export type Pieces = readonly string[];

/**
 * The pieces of a text made from `previous`'s by a change: its first `head`
 * and last `tail` code units with `middle` between. Pieces the change leaves
 * whole stay as they are (no copy); small neighbours are joined, so typing
 * does not leave a trail of tiny pieces.
 */
export function changedPieces(previous: Pieces, head: number, tail: number, middle: Pieces): string[] {
  const out: string[] = [];
  let at = 0;
  let i = 0;
  for (; i < previous.length && at + previous[i]!.length <= head; i++) {
    out.push(previous[i]!);
    at += previous[i]!.length;
  }
  if (head > at) out.push(previous[i]!.slice(0, head - at));
  out.push(...middle);
  const total = piecesLength(previous);
  const tailFrom = total - tail;
  at = total;
  let j = previous.length;
  while (j > 0 && at - previous[j - 1]!.length >= tailFrom) at -= previous[--j]!.length;
  if (tailFrom < at) out.push(previous[j - 1]!.slice(tailFrom - (at - previous[j - 1]!.length)));
  for (; j < previous.length; j++) out.push(previous[j]!);
  const joined: string[] = [];
  for (const piece of out) {
    if (piece.length === 0) continue;
    const last = joined.length - 1;
    if (last >= 0 && joined[last]!.length + piece.length <= pieceLength) joined[last] += piece;
    else joined.push(piece);
  }
  return joined;
}

/** The text the pieces make, which the engine keeps as its parts until its characters are read. */
export function textOf(pieces: Pieces): string {
  let text = '';
  for (const piece of pieces) text += piece;
  return text;
}

export function textReceiver(): {
  receive: (name: string, sent: SentText) => string;
  piece: (piece: TextPiece) => void;
  /** The last text received under a name, as its pieces. */
  piecesOf: (name: string) => Pieces | undefined;
} {
  const last = new Map<string, Pieces>();
  const waiting: string[] = [];
  return {
    piece: ({ piece }) => void waiting.push(piece),
    piecesOf: (name) => last.get(name),
    receive: (name, sent) => {
      const previous = last.get(name);
      if (typeof sent !== 'string' && previous === undefined && (sent.head > 0 || sent.tail > 0)) {
        throw new Error(`a change of ${name} came before any text of it`);
      }
      let pieces: Pieces;
      if (typeof sent === 'string') pieces = sent === '' ? [] : [sent];
      else if ('middle' in sent) pieces = changedPieces(previous ?? [], sent.head, sent.tail, [sent.middle]);
      else {
        if (waiting.length < sent.pieces) throw new Error(`${name} names ${sent.pieces} pieces, ${waiting.length} came`);
        pieces = changedPieces(previous ?? [], sent.head, sent.tail, waiting.splice(0, sent.pieces));
      }
      last.set(name, pieces);
      return typeof sent === 'string' ? sent : textOf(pieces);
    },
  };
}

/** Whether a message from the worker is a piece sent ahead of an answer. */
export function isPiece(message: unknown): message is TextPiece {
  return typeof message === 'object' && message !== null && typeof (message as TextPiece).piece === 'string';
}

export type ConversionRequest = Omit<ConversionJob, 'doc'> & { id: number; doc: SentText };

export type ConversionAnswer = Omit<Conversion, 'html' | 'previewHtml' | 'canvasHtml'> & {
  id: number;
  html: SentText;
  previewHtml?: SentText | null;
  canvasHtml: SentText | null;
};

/**
 * The page's end of one worker's messages. The preview's cuts get the pieces
 * its HTML came in, to cut from them.
 */
export function pageEnd() {
  const send = textSender();
  const { receive, piece, piecesOf } = textReceiver();
  return {
    request: (id: number, job: ConversionJob): ConversionRequest => ({ ...job, id, doc: send('doc', job.doc) }),
    /** Takes a piece sent ahead; an answer is placed once all of its pieces came. */
    piece,
    answer: ({ id, html, previewHtml, canvasHtml, ...rest }: ConversionAnswer): { id: number; result: Conversion } => {
      const result: Conversion = { ...rest, html: receive('html', html), canvasHtml: canvasHtml === null ? null : receive('canvas', canvasHtml) };
      if (previewHtml !== undefined) result.previewHtml = previewHtml === null ? null : receive('preview', previewHtml);
      if (result.previewPlan) result.previewPlan.source = piecesOf(typeof result.previewHtml === 'string' ? 'preview' : 'html');
      return { id, result };
    },
  };
}

/** The worker's end; `ahead` posts a piece of an answer before the answer itself. */
export function workerEnd(ahead?: (piece: TextPiece) => void) {
  const send = textSender(ahead);
  const { receive } = textReceiver();
  return {
    request: ({ id, doc, ...rest }: ConversionRequest): { id: number; job: ConversionJob } => ({ id, job: { ...rest, doc: receive('doc', doc) } }),
    // Pieces go out in the order the page's end takes the texts back: the HTML, the canvas body, the preview's copy.
    answer: (id: number, { html, previewHtml, canvasHtml, ...rest }: Conversion): ConversionAnswer => {
      const answer: ConversionAnswer = { ...rest, id, html: send('html', html), canvasHtml: canvasHtml === null ? null : send('canvas', canvasHtml) };
      if (previewHtml !== undefined) answer.previewHtml = previewHtml === null ? null : send('preview', previewHtml);
      return answer;
    },
  };
}
