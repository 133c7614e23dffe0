// What the root component owns and hands to the wiring of each concern: the
// shared state and what is derived from the document. Only the root builds
// it, once a render, so every concern reads the same values.
import type { Dispatch, MutableRefObject, SetStateAction } from 'react';
import type { AiTaskList } from '../ai';
import type { CanvasPersistence } from '../canvas/persistence';
import type { EditorHandle } from '../writing/editorHandle';
import type { EditorPrefsHolder } from '../writing/editorPrefs';
import type { ToolbarConfig } from '../writing/toolbar/toolbarConfig';
import type { AppState, DerivedValues } from './appState';
import type { DocumentEdits } from './documentEdits';
import type { CanvasPanels, CanvasRequests } from './canvasRequests';
import type { OverlayFlags } from './modal';
import type { PlatformTarget, StoredShellMode, ViewMode } from './shellMode';
import type { StatusLine } from './status';
import type { AppTheme } from './theme';
import type { UndoHistory } from './undoHistory';

export interface ShellCore {
  platform: PlatformTarget;
  shellMode: StoredShellMode['shellMode'];
  setShellMode: StoredShellMode['setShellMode'];
  overlays: OverlayFlags;
  tasks: AiTaskList;
  state: AppState;
  canvas: CanvasRequests;
  canvasPanels: CanvasPanels;
  canvasState: CanvasPersistence;
  history: UndoHistory;
  edits: DocumentEdits;
  prefs: EditorPrefsHolder;
  /** The slot the mounted editor puts its handle in. */
  editor: MutableRefObject<EditorHandle | null>;
  theme: AppTheme;
  statusLine: StatusLine;
  toolbarConfig: ToolbarConfig;
  setToolbarConfig: Dispatch<SetStateAction<ToolbarConfig>>;
  derived: DerivedValues;
  /** The writing view in effect (the stored one, corrected). */
  activeViewMode: ViewMode;
}
