// Dialogs stack: Escape closes exactly one, the one opened last. Popovers and
// menus close when the mouse is pressed elsewhere.
import { useCallback, useEffect, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';

// Oldest first; the last element is the top layer. Ids are never reused.
const modalLayers: number[] = [];
let nextLayerId = 1;

export function pushModalLayer(): number {
  const id = nextLayerId;
  nextLayerId += 1;
  modalLayers.push(id);
  return id;
}

export function removeModalLayer(id: number): void {
  const at = modalLayers.lastIndexOf(id);
  if (at >= 0) modalLayers.splice(at, 1);
}

export function isTopModalLayer(id: number): boolean {
  return modalLayers.length > 0 && modalLayers[modalLayers.length - 1] === id;
}

/** A copy of the stack, oldest first. */
export function modalLayerIds(): number[] {
  return modalLayers.slice();
}

/**
 * Holds a layer while `open`. Every layer listens on the window in the
 * capture phase, in push order, so the top layer's listener runs last among
 * them and ahead of every bubble-phase key handler; it stops the Escape there.
 */
export function useModalLayer(open: boolean, onClose: () => void): void {
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    const id = pushModalLayer();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // Escape during an input-method composition cancels the composition.
      if (event.isComposing) return;
      if (!isTopModalLayer(id)) return;
      event.preventDefault();
      event.stopPropagation();
      onCloseRef.current();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      removeModalLayer(id);
    };
  }, [open]);
}

export interface OutsideClickOptions {
  enabled?: boolean;
  /** The element that counts as inside; without it every press is outside. */
  ref?: RefObject<Element | null>;
  /** Also close on every wheel turn, inside or not. */
  wheel?: boolean;
  /** Presses on these targets count as inside too (a panel's own toggle elsewhere on the page). */
  ignore?: (target: EventTarget | null) => boolean;
}

export function useOutsideClick(handler: () => void, options: OutsideClickOptions = {}): void {
  const { enabled = true, ref, wheel = false, ignore } = options;
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  const ignoreRef = useRef(ignore);
  ignoreRef.current = ignore;

  useEffect(() => {
    if (!enabled) return;
    // Capture phase, so the popover closes before the pressed element gets
    // the press; the press itself is never prevented.
    const onMouseDown = (event: MouseEvent) => {
      const inside = ref?.current;
      const target = event.target;
      if (inside && target instanceof Node && inside.contains(target)) return;
      if (ignoreRef.current?.(target)) return;
      handlerRef.current();
    };
    const onWheel = () => handlerRef.current();
    window.addEventListener('mousedown', onMouseDown, true);
    if (wheel) window.addEventListener('wheel', onWheel, { capture: true, passive: true });
    return () => {
      window.removeEventListener('mousedown', onMouseDown, true);
      if (wheel) window.removeEventListener('wheel', onWheel, { capture: true });
    };
  }, [enabled, ref, wheel]);
}

export interface LinkPayload {
  title: string;
  html: string;
  /** What the page could not carry (pictures that could not be read), said in the panel. */
  note?: string;
}

type Flag = Dispatch<SetStateAction<boolean>>;

export interface OverlayFlags {
  importOpen: boolean;
  setImportOpen: Flag;
  aiPanelOpen: boolean;
  setAiPanelOpen: Flag;
  llmPanelOpen: boolean;
  setLlmPanelOpen: Flag;
  linkOpen: boolean;
  setLinkOpen: Flag;
  /** Stays after the link panel closes, until the next `openLinkPage`. */
  linkPayload: LinkPayload | null;
  qrOpen: boolean;
  setQrOpen: Flag;
  openLinkPage: (payload: LinkPayload) => void;
}

export function useOverlayFlags(): OverlayFlags {
  const [importOpen, setImportOpen] = useState(false);
  const [aiPanelOpen, setAiPanelOpen] = useState(false);
  const [llmPanelOpen, setLlmPanelOpen] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [linkPayload, setLinkPayload] = useState<LinkPayload | null>(null);
  const [qrOpen, setQrOpen] = useState(false);

  const openLinkPage = useCallback((payload: LinkPayload) => {
    setLinkPayload(payload);
    setLinkOpen(true);
  }, []);

  return {
    importOpen,
    setImportOpen,
    aiPanelOpen,
    setAiPanelOpen,
    llmPanelOpen,
    setLlmPanelOpen,
    linkOpen,
    setLinkOpen,
    linkPayload,
    qrOpen,
    setQrOpen,
    openLinkPage,
  };
}
