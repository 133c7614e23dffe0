// The root component's canvas exports: rebuilt when the workspace, theme,
// target or status line change, so a run starts on the canvas of its moment.
import { useMemo } from 'react';
import { canvasExporter, type CanvasExport, type CanvasExportInput } from './canvasExporter';

export function useCanvasExport(input: CanvasExportInput): CanvasExport {
  const { workspace, highlightThemeId, platformId, setStatus, readLocalImageAsDataUrl } = input;
  return useMemo(
    () => canvasExporter({ workspace, highlightThemeId, platformId, setStatus, readLocalImageAsDataUrl }),
    [workspace, highlightThemeId, platformId, setStatus, readLocalImageAsDataUrl],
  );
}
