// The board's tool and display switches, set from the dock and by the keys
// its tooltips name.

import type { CanvasTool, DisplayToggles } from '../model/index';
import type { DisplayToggleKey } from '../views/CanvasDock';
import type { BoardCore } from './core';

/** V, H, G, S, M and L: the keys the dock's tooltips name. */
export const toolKeys: Readonly<Record<string, { tool: CanvasTool } | { toggle: DisplayToggleKey }>> = Object.freeze({
  v: { tool: 'select' },
  h: { tool: 'hand' },
  g: { toggle: 'grid' },
  s: { toggle: 'snap' },
  m: { toggle: 'minimap' },
  l: { toggle: 'guides' },
});

export function flipToggle(board: BoardCore, key: DisplayToggleKey): void {
  const toggles: DisplayToggles = { ...board.state.toggles, [key]: !board.state.toggles[key] };
  board.update({ toggles });
}

/** True when the key was one of them and has acted. */
export function toolKeyAction(board: BoardCore, key: string): boolean {
  if (typeof key !== 'string' || key.length !== 1) return false;
  const lower = key.toLowerCase();
  if (!Object.prototype.hasOwnProperty.call(toolKeys, lower)) return false;
  const action = toolKeys[lower];
  if ('tool' in action) board.update({ tool: action.tool });
  else flipToggle(board, action.toggle);
  return true;
}
