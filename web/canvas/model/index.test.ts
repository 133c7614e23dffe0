// The board, inspector, persistence, palette and exports import the model from
// its index only: every name they rely on must be there.

import { describe, expect, it } from 'vitest';
import * as model from './index';
import type {
  CanvasBox,
  CanvasCamera,
  CanvasEdge,
  CanvasFrame,
  CanvasLayout,
  CanvasModule,
  CanvasSnapshot,
  CanvasVersion,
  CanvasVersionStore,
  DisplayToggles,
  ModuleKind,
  RestoreMode,
  SavedCanvasView,
  SnapGuides,
  SnapMatch,
  Workspace,
} from './index';

// Compile-time only: the record types the other canvas code names.
export type ModelTypes = [
  CanvasBox, CanvasCamera, CanvasEdge, CanvasFrame, CanvasLayout, CanvasModule, CanvasSnapshot, CanvasVersion,
  CanvasVersionStore, DisplayToggles, ModuleKind, RestoreMode, SavedCanvasView, SnapGuides, SnapMatch, Workspace,
];

const names = `
  minCanvasScale worldLimit screenFrameWidth screenFrameHeight frameColors moduleKindTitles
  clampModule clampFrame clampScale clampCamera finiteOr defaultWorkspace firstRunWorkspace isFirstRunWorkspace
  nextKindId nextFrameId nextNumberedId normalizeLayout normalizeWorkspace
  moveModule resizeModule setModuleLocked toggleModuleLock bringToFront renameModule removeModule placeImageModule
  fitImageSize addEdge removeEdgeAt edgePath frameBox createFrame modulesInFrame frameAtPoint reassignModuleFrame
  setModuleFrame moveFrame resizeFrame toggleFrameCollapsed renameFrame removeFrame framesBounds modulesHiddenByCollapse
  boxCenter boxBounds unionBox findSnapDeltas snapModulePosition moveModuleWithSnap nearbyGuides
  screenToWorld zoomAtPoint fitAllCamera centerCameraOnBox capScaleAtOne
  alignModules distributeModules gridCells arrangeInGrid arrowNudge nudgeSelection moduleRole moduleKindStyles
  frameSlotArea frameSlotSizeLabel isFramedContent
  zoomLadder zoomStepFactor canvasKeyActions defaultDisplayToggles zoomToScale zoomStep zoomKeyAction dragZoomScale
  isHorizontalWheel panCamera formatZoom ladderStepOf isHandTool isSpaceKey isPanGesture singleKeyAction isTextEntryTarget
  restoreModes restoreModeLabels restoreModeHints formatShortTime zoomPercentLabel nextVersionId copyLayout createVersion
  addVersion removeVersion renameVersion versionSummary canRestoreVersion versionHasLayout restoreVersion readCamera
  readVersions readVersionStore readLegacySnapshots readLegacyViews importLegacyVersions
`.split(/\s+/).filter(Boolean);

describe('the model index', () => {
  it('exports every name the canvas code imports', () => {
    const exported = model as Record<string, unknown>;
    expect(names.filter((name) => exported[name] === undefined)).toEqual([]);
  });
});
