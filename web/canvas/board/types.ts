// What the board takes from the App and tells it. The request records are the
// App's own (web/shell/canvasRequests.ts); the board names them as it sees them.

import type { ReactNode } from 'react';
import type { CanvasCommand, CanvasFocusRequest as ShellFocusRequest, PreviewRequest } from '../../shell/canvasRequests';
import type { CanvasKeyframe } from '../keyframes/index';
import type { CanvasModule, CanvasVersion, Workspace } from '../model/index';
import type { RequestLedger } from './requestLedger';

/** At most one item is selected: a module or a frame. */
export interface CanvasSelection {
  type: 'module' | 'frame';
  id: string;
}

export type CanvasCommandRequest = CanvasCommand;
export type CanvasFocusRequest = ShellFocusRequest;
export type CanvasPreviewRequest = PreviewRequest;

/** The three first-run actions of the starter cards. */
export interface StarterActions {
  onGenerate: () => void;
  onImport: () => void;
  onBlank: () => void;
}

/** How the board shows the module whose body it asks for. */
export interface ModuleBodyView {
  inside: boolean;
}

export type FrameExportKind = 'html' | 'png';

export interface WorkspaceCanvasProps {
  workspace: Workspace;
  /** Every layout edit and camera move, as a whole new workspace. */
  onChange: (workspace: Workspace) => void;
  /**
   * After `onChange`, when one click replaced the whole layout (the default
   * layout laid out): the App keeps the workspace before for its undo.
   */
  onLayoutReplaced?: (previous: Workspace, next: Workspace) => void;
  /**
   * The body of a module view. The board calls it for each visible module and
   * reuses the element while both this function and the module record are the
   * same, so a renderer that keeps its identity across drag steps keeps the
   * unmoved modules untouched. `view.inside` is true for the module being
   * edited inside.
   */
  renderModule: (module: CanvasModule, view: ModuleBodyView) => ReactNode;
  onPickImageFor?: (module: CanvasModule) => void;
  onNotice?: (text: string) => void;
  /** Newest first. */
  versions?: CanvasVersion[];
  onVersionsChange?: (versions: CanvasVersion[]) => void;
  keyframes?: CanvasKeyframe[];
  onEnhanceImage?: (module: CanvasModule) => void;
  onExportFrame?: (frameId: string, kind: FrameExportKind) => void;
  previewRequest?: CanvasPreviewRequest | null;
  onSelectionChange?: (selection: CanvasSelection | null) => void;
  command?: CanvasCommandRequest | null;
  focusRequest?: CanvasFocusRequest | null;
  zen?: boolean;
  onToggleZen?: () => void;
  /** False while one of the App's overlays is open: the editing keys rest. */
  hotkeysEnabled?: boolean;
  onSaveTemplate?: () => void;
  onOpenTemplates?: () => void;
  /** Drawn as starter cards while given. */
  starters?: StarterActions;
  /** Drawn across the top while given: the stored canvas was too large to read. */
  storedNotice?: { text: string; onDrop: () => void; onLoad: () => void };
  /**
   * The record of requests already acted on. It must outlive the board, so
   * that a remount never repeats a request; the App keeps one, and without it
   * the board uses one shared by the whole page.
   */
  requestLedger?: RequestLedger;
}
