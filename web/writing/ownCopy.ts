// Strings in storage of their own. A slice of a long text (a keystroke's
// change, a piece of the converted HTML) keeps the whole text it was cut from
// alive for as long as the slice lives; what is kept across edits must not.

/** A copy of `text` that shares no storage with any other string. */
export function ownCopy(text: string): string {
  if (text.length < 2) return text;
  // The serialised form escapes lone surrogates, so nothing is lost on the way back.
  return JSON.parse(JSON.stringify(text)) as string;
}

/**
 * `source.slice(from, to)` in storage of its own. A slice of most of the text
 * is kept as it is: the text it holds alive is at most twice its size, and
 * copying it would cost as much as the text.
 */
export function ownSlice(source: string, from: number, to: number): string {
  const piece = source.slice(from, to);
  return piece.length * 2 > source.length ? piece : ownCopy(piece);
}
