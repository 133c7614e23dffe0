// The App's canvas wiring for tests: its requests, panels and lasting canvas
// state, and `usePublishCanvas` with the inputs a board test does not look at
// (an empty document, no assets, callbacks that do nothing) unless given.
import { defaultHighlightThemeId } from '../../convert';
import { useCanvasPersistence } from '../../canvas/persistence/index';
import { useCanvasPanels, useCanvasRequests } from '../canvasRequests';
import { usePublishCanvas, type PublishCanvasArgs } from '../publishCanvas';

export const quietPublishInputs: Omit<PublishCanvasArgs, 'persistence' | 'requests' | 'panels'> = {
  doc: '',
  overlayOpen: false,
  setStatus: () => {},
  openDetail: () => {},
  openImport: () => {},
  bodies: {
    blocks: [],
    canvasSelectedId: null,
    setCanvasSelectedId: () => {},
    commitDoc: () => {},
    openAssetPicker: () => {},
    setAiPanelOpen: () => {},
    assets: [],
    applyAsset: () => {},
  },
  highlightThemeId: defaultHighlightThemeId,
  platformId: 'weixin',
  textMarks: { undoMark: () => 0, redoMark: () => 0, seal: () => {} },
};

export type PublishTestInputs = Partial<Omit<PublishCanvasArgs, 'persistence' | 'requests' | 'panels' | 'bodies'>> & {
  bodies?: Partial<PublishCanvasArgs['bodies']>;
};

export function useTestPublishCanvas(inputs: PublishTestInputs = {}) {
  const requests = useCanvasRequests();
  const panels = useCanvasPanels();
  const persistence = useCanvasPersistence();
  const canvas = usePublishCanvas({
    ...quietPublishInputs,
    ...inputs,
    bodies: { ...quietPublishInputs.bodies, ...inputs.bodies },
    persistence,
    requests,
    panels,
  });
  return { canvas, requests, panels, persistence };
}
