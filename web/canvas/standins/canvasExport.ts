// Stand-in for the canvas exports that the delivery code brings: it names the
// frame it would export and says that the export is not there yet. The real
// hook has the same members and replaces this file without a change to the
// board or the App's wiring.

import { useCallback, useRef } from 'react';
import type { Workspace } from '../model/index';

export type CanvasExportKind = 'html' | 'png';

export interface CanvasExport {
  exportFrame: (frameId: string, kind: CanvasExportKind) => Promise<void>;
  exportPanorama: (kind: CanvasExportKind) => Promise<void>;
}

export interface CanvasExportInput {
  workspace: Workspace;
  setStatus: (text: string | null) => void;
}

const kindLabel = (kind: CanvasExportKind) => (kind === 'png' ? '长图' : 'HTML');

export function useCanvasExport(input: CanvasExportInput): CanvasExport {
  const latest = useRef(input);
  latest.current = input;

  const exportFrame = useCallback(async (frameId: string, kind: CanvasExportKind) => {
    const { workspace, setStatus } = latest.current;
    const frame = workspace.frames.find((f) => f.id === frameId);
    if (!frame) {
      setStatus('这个画框已经不在了（可能被删或被快照换掉），重新看一眼画布');
      return;
    }
    setStatus(`「${frame.title || '画框'}」导出${kindLabel(kind)}还没接上`);
  }, []);

  const exportPanorama = useCallback(async (kind: CanvasExportKind) => {
    latest.current.setStatus(`「画布全景」导出${kindLabel(kind)}还没接上`);
  }, []);

  return { exportFrame, exportPanorama };
}
