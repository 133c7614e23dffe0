// The command palette's key has a listener of its own, apart from the
// keyboard map: it acts in every mode, whatever else is open or held.

type KeyLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey'>;

/** Ctrl or Cmd (either, on every platform) with Shift and K in either case. */
export function isPaletteKey(event: KeyLike): boolean {
  return (event.ctrlKey || event.metaKey) && event.shiftKey && typeof event.key === 'string' && event.key.toLowerCase() === 'k';
}
