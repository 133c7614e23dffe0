// The block editor's Delete key: Delete or Backspace removes the selected
// block, but never while the writer types (a field, an input, a composition)
// and never with a modifier. It also stays out of the canvas's way: the
// canvas removes its selected module on the same keys, so the editor acts
// only while its module is edited inside, or on a key press within the
// editor itself.

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  const element = target as HTMLElement;
  if (element.isContentEditable) return true;
  // Engines without isContentEditable (the test DOM): the nearest element that says.
  const owner = target.closest('[contenteditable]');
  return owner !== null && owner.getAttribute('contenteditable') !== 'false';
}

export interface DeleteKeyScope {
  /** The editor's element: a key press inside it counts. */
  root: Element | null;
  /** The editor's module is edited inside: a key press anywhere counts. */
  active: boolean;
}

export function removesSelectedBlock(event: KeyboardEvent, { root, active }: DeleteKeyScope): boolean {
  if (event.key !== 'Delete' && event.key !== 'Backspace') return false;
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  if (event.isComposing || event.keyCode === 229) return false;
  if (isTextEntry(event.target)) return false;
  if (active) return true;
  return root !== null && event.target instanceof Node && root.contains(event.target);
}
