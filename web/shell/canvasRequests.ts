// The root component talks to the canvas by one-shot requests. Each carries a
// nonce that only grows, so the canvas acts once per request and sending the
// same kind twice acts twice.
import { useCallback, useRef, useState, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';

export type CanvasCommandKind =
  | 'fit'
  | 'zoom-in'
  | 'zoom-out'
  | 'zoom-100'
  | 'new-frame'
  | 'toggle-index'
  | 'toggle-versions'
  | 'version-save'
  | 'present';

export interface CanvasCommand {
  kind: CanvasCommandKind;
  nonce: number;
}

export interface CanvasTarget {
  type: 'module' | 'frame';
  id: string;
}

export type CanvasFocusRequest = CanvasTarget & { nonce: number };

export interface PreviewRequest {
  id: string;
  /** The time of the request in ms. */
  nonce: number;
}

export type InspectorTab = 'props' | 'templates' | 'boards';

export interface CanvasRequests {
  canvasCommand: CanvasCommand | null;
  runCanvasCommand: (kind: CanvasCommandKind) => void;
  canvasFocus: CanvasFocusRequest | null;
  /** The plain setter, for helpers that number their own requests from `canvasNonce`. */
  setCanvasFocus: Dispatch<SetStateAction<CanvasFocusRequest | null>>;
  requestCanvasFocus: (target: CanvasTarget) => void;
  /** Shared counter behind the command and focus nonces. */
  canvasNonce: MutableRefObject<number>;
  previewRequest: PreviewRequest | null;
  setPreviewRequest: Dispatch<SetStateAction<PreviewRequest | null>>;
}

export function useCanvasRequests(): CanvasRequests {
  const canvasNonce = useRef(0);
  const [canvasCommand, setCanvasCommand] = useState<CanvasCommand | null>(null);
  const [canvasFocus, setCanvasFocus] = useState<CanvasFocusRequest | null>(null);
  const [previewRequest, setPreviewRequest] = useState<PreviewRequest | null>(null);

  const runCanvasCommand = useCallback((kind: CanvasCommandKind) => {
    canvasNonce.current += 1;
    setCanvasCommand({ kind, nonce: canvasNonce.current });
  }, []);

  const requestCanvasFocus = useCallback((target: CanvasTarget) => {
    canvasNonce.current += 1;
    setCanvasFocus({ type: target.type, id: target.id, nonce: canvasNonce.current });
  }, []);

  return { canvasCommand, runCanvasCommand, canvasFocus, setCanvasFocus, requestCanvasFocus, canvasNonce, previewRequest, setPreviewRequest };
}

export interface CanvasPanels {
  inspectorOpen: boolean;
  setInspectorOpen: Dispatch<SetStateAction<boolean>>;
  inspectorTab: InspectorTab;
  setInspectorTab: Dispatch<SetStateAction<InspectorTab>>;
  zen: boolean;
  toggleZen: () => void;
}

// Zen hides the rail and the inspector; leaving it brings the inspector back
// exactly as it was when zen began.
export function useCanvasPanels(): CanvasPanels {
  const [inspectorOpen, setInspectorOpen] = useState(true);
  const [inspectorTab, setInspectorTab] = useState<InspectorTab>('props');
  const [zen, setZen] = useState(false);
  const inspectorBeforeZen = useRef(true);
  const inspectorRef = useRef(inspectorOpen);
  inspectorRef.current = inspectorOpen;
  const zenRef = useRef(zen);
  zenRef.current = zen;

  const toggleZen = useCallback(() => {
    if (!zenRef.current) {
      inspectorBeforeZen.current = inspectorRef.current;
      setInspectorOpen(false);
      setZen(true);
      zenRef.current = true;
    } else {
      setInspectorOpen(inspectorBeforeZen.current);
      setZen(false);
      zenRef.current = false;
    }
  }, []);

  return { inspectorOpen, setInspectorOpen, inspectorTab, setInspectorTab, zen, toggleZen };
}
