// The board's behaviour, composed of one part per concern: the camera, the
// selection, inside-editing, the pending link, pointer interactions, the
// presentation and the context menu. The component creates one controller per
// mount and syncs it with the latest props at every render (core.ts); the
// parts read the board through it, so handlers, timers and window listeners
// always see the latest workspace, state and callbacks. Layout edits of menus,
// bars and drops are in boardActions.ts and removal.ts, the views' callbacks
// in viewHandlers.ts.

import { BoardCamera } from './camera';
import { BoardContextMenu } from './contextMenu';
import { BoardCore } from './core';
import { InsideEditing } from './inside';
import { PendingLink } from './links';
import { PointerInteractions } from './pointer';
import { BoardPresentation } from './presentation';
import { BoardSelection } from './selection';

export class BoardController extends BoardCore {
  readonly camera = new BoardCamera(this);
  readonly selection = new BoardSelection(this);
  readonly inside = new InsideEditing(this);
  readonly links = new PendingLink(this);
  readonly pointer = new PointerInteractions(this, this.selection, this.inside, this.links);
  readonly presentation = new BoardPresentation(this, this.pointer, this.inside);
  readonly contextMenu = new BoardContextMenu(this, this.pointer);

  /** Unmount: every timer and window listener of the board ends. */
  dispose(): void {
    this.camera.dispose();
    this.presentation.dispose();
    this.pointer.cancelInteraction();
  }
}
