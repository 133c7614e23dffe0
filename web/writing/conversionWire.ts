// How a conversion crosses between the page and the conversion worker. The
// engine copies a text through a message slowly on both threads (about 300 ms
// for the 3.5 MB of HTML of a 1 MB document, measured in the program's own
// page), and that happened after every pause in typing: the document out, its
// HTML back. An edit changes a few characters of the one and a few pieces of
// the other, so a long text crosses as its change from the text that crossed
// before under the same name: how much of that one's start and end is kept,
// and what lies between. Each side keeps the last text of each name, and
// messages arrive in the order they were sent, so both always hold the same.
import type { Conversion, ConversionJob } from './previewConversion';

/** The previous text's first `head` and last `tail` code units, with `middle` between them. */
export interface TextChange {
  head: number;
  tail: number;
  middle: string;
}

export type SentText = string | TextChange;

/** Texts shorter than this cross whole: their copy costs less than looking for the change. */
export const changesFrom = 64 * 1024;

const block = 4096;

/** How many code units at the start the two texts share. */
export function commonHead(a: string, b: string): number {
  const most = Math.min(a.length, b.length);
  let i = 0;
  // Whole blocks compare natively; the last one unit by unit.
  while (i + block <= most && a.substring(i, i + block) === b.substring(i, i + block)) i += block;
  while (i < most && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

/** How many code units at the end the two texts share, at most `most`. */
export function commonTail(a: string, b: string, most: number): number {
  let n = 0;
  while (n + block <= most && a.substring(a.length - n - block, a.length - n) === b.substring(b.length - n - block, b.length - n)) n += block;
  while (n < most && a.charCodeAt(a.length - n - 1) === b.charCodeAt(b.length - n - 1)) n++;
  return n;
}

export function textChange(previous: string, next: string): TextChange {
  const head = commonHead(previous, next);
  const tail = commonTail(previous, next, Math.min(previous.length, next.length) - head);
  return { head, tail, middle: next.slice(head, next.length - tail) };
}

export function applyTextChange(previous: string, { head, tail, middle }: TextChange): string {
  return previous.slice(0, head) + middle + previous.slice(previous.length - tail);
}

/** One direction's last texts, by name. */
export function textSender(): (name: string, text: string) => SentText {
  const last = new Map<string, string>();
  return (name, text) => {
    const previous = last.get(name);
    last.set(name, text);
    return previous !== undefined && text.length >= changesFrom && previous.length >= changesFrom ? textChange(previous, text) : text;
  };
}

export function textReceiver(): (name: string, sent: SentText) => string {
  const last = new Map<string, string>();
  return (name, sent) => {
    const previous = last.get(name);
    if (typeof sent !== 'string' && previous === undefined) throw new Error(`a change of ${name} came before any text of it`);
    const text = typeof sent === 'string' ? sent : applyTextChange(previous!, sent);
    last.set(name, text);
    return text;
  };
}

export type ConversionRequest = Omit<ConversionJob, 'doc'> & { id: number; doc: SentText };

export type ConversionAnswer = Omit<Conversion, 'html' | 'previewHtml' | 'canvasHtml'> & {
  id: number;
  html: SentText;
  previewHtml?: SentText | null;
  canvasHtml: SentText | null;
};

/** The page's end of one worker's messages. */
export function pageEnd() {
  const send = textSender();
  const receive = textReceiver();
  return {
    request: (id: number, job: ConversionJob): ConversionRequest => ({ ...job, id, doc: send('doc', job.doc) }),
    answer: ({ id, html, previewHtml, canvasHtml, ...rest }: ConversionAnswer): { id: number; result: Conversion } => {
      const result: Conversion = { ...rest, html: receive('html', html), canvasHtml: canvasHtml === null ? null : receive('canvas', canvasHtml) };
      if (previewHtml !== undefined) result.previewHtml = previewHtml === null ? null : receive('preview', previewHtml);
      return { id, result };
    },
  };
}

/** The worker's end. */
export function workerEnd() {
  const send = textSender();
  const receive = textReceiver();
  return {
    request: ({ id, doc, ...rest }: ConversionRequest): { id: number; job: ConversionJob } => ({ id, job: { ...rest, doc: receive('doc', doc) } }),
    answer: (id: number, { html, previewHtml, canvasHtml, ...rest }: Conversion): ConversionAnswer => {
      const answer: ConversionAnswer = { ...rest, id, html: send('html', html), canvasHtml: canvasHtml === null ? null : send('canvas', canvasHtml) };
      if (previewHtml !== undefined) answer.previewHtml = previewHtml === null ? null : send('preview', previewHtml);
      return answer;
    },
  };
}
