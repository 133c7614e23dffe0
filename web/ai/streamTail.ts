// What a dialog shows of a reply while it streams: its last few thousand
// characters, drawn at most once per frame. A reply may come as thousands of
// one-character pieces or as a few huge ones; drawing the whole text again
// for each piece costs the square of its length and stops the page.
import { frameBatch } from './frameBatch';

/** Characters of a streaming reply that a dialog shows. */
export const streamTailChars = 2000;

/** The last `limit` code units of the text, never starting inside a surrogate pair. */
export function tailOf(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const tail = text.slice(text.length - limit);
  const first = tail.charCodeAt(0);
  return first >= 0xdc00 && first <= 0xdfff ? tail.slice(1) : tail;
}

export interface StreamTail {
  /** One more piece of the reply. */
  push(piece: string): void;
  /** Shows what is pending now. */
  flush(): void;
  /** Drops what is pending; nothing more is shown. */
  stop(): void;
}

/**
 * Keeps the tail of the pieces pushed and hands it to `show` once per frame:
 * the tail itself, and whether anything before it was left out.
 */
export function streamTail(show: (tail: string, cut: boolean) => void, limit = streamTailChars): StreamTail {
  let tail = '';
  let cut = false;
  let stopped = false;
  const batch = frameBatch(() => show(tail, cut));
  return {
    push(piece) {
      if (stopped || piece === '') return;
      // A piece longer than the tail is cut on its own, never joined first.
      const joined = piece.length >= limit ? piece : tail + piece;
      cut ||= joined.length > limit || (joined === piece && tail !== '');
      tail = tailOf(joined, limit);
      batch.schedule();
    },
    flush: () => batch.flush(),
    stop() {
      stopped = true;
      batch.cancel();
    },
  };
}
