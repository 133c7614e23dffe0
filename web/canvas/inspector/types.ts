// What the inspector takes from the App. It keeps no canvas data: every edit
// leaves as a whole new workspace through onChange, every other action through
// a callback it neither waits for nor reads a result from.

import type { CanvasTarget, InspectorTab } from '../../shell/canvasRequests';
import type { CanvasCommandKind } from '../../shell/canvasRequests';
import type { ImageHealth } from '../../publish/export/useCanvasImageCheck';
import type { CanvasSelection } from '../board/types';
import type { CanvasBoardSet } from '../boards/index';
import type { CanvasModule, Workspace } from '../model/index';
import type { CanvasTemplate } from '../templates/index';

export type { InspectorTab };

export interface CanvasInspectorProps {
  workspace: Workspace;
  selection: CanvasSelection | null;
  tab: InspectorTab;
  onTab: (tab: InspectorTab) => void;
  onChange: (workspace: Workspace) => void;
  onFocus: (target: CanvasTarget) => void;
  onCommand: (kind: CanvasCommandKind) => void;
  onNotice: (text: string) => void;
  onClose: () => void;
  onPickImage: (module: CanvasModule) => void;
  onEnhanceImage: (module: CanvasModule) => void;
  onExportFrame: (frameId: string, kind: 'html' | 'png') => void;
  onExportPanorama: (kind: 'html' | 'png') => void;
  onBatchPlaceholder: (count: number, slotName: string, frameId: string | null) => void;
  imageHealth: ImageHealth | null;
  onCheckImages: () => void;
  onRemoveMissing: () => void;
  onClearEmptySlots: () => void;
  templates: readonly CanvasTemplate[];
  onApplyTemplate: (id: string) => void;
  onSaveTemplate: (name: string) => void;
  onDeleteTemplate: (id: string) => void;
  boards: CanvasBoardSet;
  onSwitchBoard: (id: string) => void;
  onAddBoard: () => void;
  onRenameBoard: (id: string, name: string) => void;
  onRemoveBoard: (id: string) => void;
}
