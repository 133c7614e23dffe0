// The board's own state: everything it holds for itself while mounted and
// loses when it unmounts. Lasting data (the workspace, the versions) is the
// App's and only passes through.

import { defaultDisplayToggles, type CanvasTool, type DisplayToggles, type SnapGuides } from '../model/index';
import type { InteractionKind } from '../interaction/interaction';
import type { ContextMenuItem } from '../views/CanvasContextMenu';
import type { CanvasSelection } from './types';

import type { PresentationState } from '../keyframes/presentation';
export type { PresentationState };

/** An open context menu: the canvas point of the right-click and its entries. */
export interface ContextMenuState {
  x: number;
  y: number;
  items: readonly ContextMenuItem[];
}

export interface BoardState {
  interaction: InteractionKind;
  guides: SnapGuides;
  /** The module a link is being drawn from. */
  linking: string | null;
  /** The id the views ring for a moment after a focus. */
  focusModuleId: string | null;
  contextMenu: ContextMenuState | null;
  indexOpen: boolean;
  versionsOpen: boolean;
  presentation: PresentationState | null;
  selection: CanvasSelection | null;
  /** The module edited from inside. */
  insideId: string | null;
  dropHighlight: boolean;
  tool: CanvasTool;
  toggles: DisplayToggles;
  autoHide: boolean;
  spaceHeld: boolean;
  /** The drawn camera changed within the last 200 ms. */
  cameraMotion: boolean;
  /** The editing scale before its latest change. */
  lastScale: number | null;
  /** The presentation's camera is gliding to a new keyframe (ends by the clock). */
  gliding: boolean;
}

export function initialBoardState(): BoardState {
  return {
    interaction: 'none',
    guides: {},
    linking: null,
    focusModuleId: null,
    contextMenu: null,
    indexOpen: false,
    versionsOpen: false,
    presentation: null,
    selection: null,
    insideId: null,
    dropHighlight: false,
    tool: 'select',
    toggles: { ...defaultDisplayToggles },
    autoHide: false,
    spaceHeld: false,
    cameraMotion: false,
    lastScale: null,
    gliding: false,
  };
}

export function sameGuides(a: SnapGuides, b: SnapGuides): boolean {
  return a.x === b.x && a.y === b.y;
}

export function sameSelection(a: CanvasSelection | null, b: CanvasSelection | null): boolean {
  if (a === null || b === null) return a === b;
  return a.type === b.type && a.id === b.id;
}
