// What every part of the board shares: the latest props, the board's own
// state, the workspace as the board last saw or sent it, and the root element.
// The component syncs it at every render; handlers, timers and window
// listeners read it, so they always see the latest values, never those of the
// render that set them up.

import type { RefObject } from 'react';
import type { CanvasPoint, Viewport, Workspace } from '../model/index';
import { initialBoardState, type BoardState } from './boardState';
import type { WorkspaceCanvasProps } from './types';

/** The board's size before its root exists. */
export const fallbackViewport: Readonly<Viewport> = Object.freeze({ w: 1200, h: 800 });

export class BoardCore {
  state: BoardState = initialBoardState();
  props!: WorkspaceCanvasProps;
  root: RefObject<HTMLDivElement | null> = { current: null };

  private latestWorkspace!: Workspace;
  private seenWorkspace: Workspace | undefined;
  private rerender: () => void = () => {};

  /** At every render: the props win over anything sent since the last one. */
  sync(props: WorkspaceCanvasProps, root: RefObject<HTMLDivElement | null>, rerender: () => void): void {
    this.props = props;
    this.root = root;
    this.rerender = rerender;
    if (props.workspace !== this.seenWorkspace) {
      this.seenWorkspace = props.workspace;
      this.latestWorkspace = props.workspace;
    }
  }

  /** The workspace as the board last saw or sent it. */
  get workspace(): Workspace {
    return this.latestWorkspace;
  }

  get presenting(): boolean {
    return this.state.presentation !== null;
  }

  get editing(): boolean {
    return !this.presenting;
  }

  update(patch: Partial<BoardState>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof BoardState)[]) {
      if (!Object.is(this.state[key], patch[key])) changed = true;
    }
    if (!changed) return;
    this.state = { ...this.state, ...patch };
    this.rerender();
  }

  send(workspace: Workspace): void {
    if (workspace === this.latestWorkspace) return;
    this.latestWorkspace = workspace;
    this.props.onChange(workspace);
  }

  notice(text: string): void {
    this.props.onNotice?.(text);
  }

  viewport(): Viewport {
    const root = this.root.current;
    return root ? { w: root.clientWidth, h: root.clientHeight } : { ...fallbackViewport };
  }

  rect(): DOMRect | null {
    return this.root.current ? this.root.current.getBoundingClientRect() : null;
  }

  viewportCentre(): CanvasPoint {
    const { w, h } = this.viewport();
    return { x: w / 2, y: h / 2 };
  }
}
