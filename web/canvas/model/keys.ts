// Key and pointer tests of the canvas: the Ctrl/Cmd zoom keys, the single-key
// actions, the pan gesture and the text fields that keep canvas keys away.
// They take plain values, so any event-like or element-like record will do.

export type ZoomKeyAction = 'in' | 'out' | 'reset';
export type SingleKeyAction = 'fit' | 'actual' | 'present';
export type CanvasTool = 'select' | 'hand';

export const canvasKeyActions: Readonly<Record<string, SingleKeyAction>> = Object.freeze({
  f: 'fit',
  '0': 'actual',
  z: 'present',
});

export interface KeyLike {
  key?: string;
  code?: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
}

/** Ctrl or Cmd without Alt: + or = zoom in, - or _ out, 0 resets; Shift is not looked at. */
export function zoomKeyAction(event: KeyLike): ZoomKeyAction | undefined {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return undefined;
  switch (event.key) {
    case '+':
    case '=':
      return 'in';
    case '-':
    case '_':
      return 'out';
    case '0':
      return 'reset';
    default:
      return undefined;
  }
}

export function isHandTool(tool: unknown): boolean {
  return tool === 'hand';
}

export function isSpaceKey(event: KeyLike): boolean {
  return event.code === 'Space' || event.key === ' ';
}

export function isPanGesture(state: { tool: unknown; spaceHeld: boolean; middleButton: unknown }): boolean {
  return isHandTool(state.tool) || state.spaceHeld === true || state.middleButton === true;
}

/** One UTF-16 code unit, looked up lower-cased: f fit, 0 actual, z present. */
export function singleKeyAction(key: string): SingleKeyAction | undefined {
  if (typeof key !== 'string' || key.length !== 1) return undefined;
  const lower = key.toLowerCase();
  return Object.prototype.hasOwnProperty.call(canvasKeyActions, lower) ? canvasKeyActions[lower] : undefined;
}

const textEntryTags: ReadonlySet<string> = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** Inputs of any type, text areas, selects and content-editable elements keep the single keys. */
export function isTextEntryTarget(element: unknown): boolean {
  if (typeof element !== 'object' || element === null) return false;
  const { tagName, isContentEditable, contentEditable } = element as {
    tagName?: unknown;
    isContentEditable?: unknown;
    contentEditable?: unknown;
  };
  const tag = typeof tagName === 'string' ? tagName.toUpperCase() : '';
  if (textEntryTags.has(tag)) return true;
  return isContentEditable === true || contentEditable === 'true' || contentEditable === 'plaintext-only';
}
