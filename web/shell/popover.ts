// Popovers and menus (the platform picker, the export menu, the toolbar's
// gear and emoji panel, the "Aa" display settings): one open at a time, each
// closed by Escape, by a press outside it and by its own button. Closing
// gives the keyboard focus back to the element that had it when the
// popover opened (the editor, as a rule), when the focus went into the
// popover or was lost meanwhile.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { modalLayerIds, useOutsideClick } from './modal';

interface OpenPopover {
  close: () => void;
}

let openPopover: OpenPopover | null = null;

function giveFocusBack(to: Element | null, popover: Element | null): void {
  const now = document.activeElement;
  const lost = now === null || now === document.body || (popover !== null && popover.contains(now));
  if (!lost) return;
  if (to instanceof HTMLElement && to.isConnected) to.focus({ preventScroll: true });
}

/**
 * The behaviour of one popover whose open flag is kept elsewhere: while it is
 * open, any other popover closes, Escape closes it (before the window's own
 * Escape handling and dialogs below see the key) and so does a press outside
 * `ref`.
 */
export function usePopoverBehaviour(open: boolean, close: () => void, ref: RefObject<HTMLElement | null>): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  useOutsideClick(() => closeRef.current(), { enabled: open, ref });

  useEffect(() => {
    if (!open) return;
    const focusedBefore = document.activeElement;
    const self: OpenPopover = { close: () => closeRef.current() };
    const other = openPopover;
    openPopover = self;
    if (other) other.close();
    // Registered after the dialogs' layers, which listen in the capture
    // phase too: a dialog opened over a popover keeps its own Escape.
    const layersBefore = modalLayerIds().length;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      if (modalLayerIds().length > layersBefore) return;
      event.preventDefault();
      event.stopPropagation();
      closeRef.current();
    };
    const popover = ref.current;
    window.addEventListener('keydown', onKeyDown, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      if (openPopover === self) openPopover = null;
      giveFocusBack(focusedBefore, popover);
    };
  }, [open, ref]);
}

/** A popover that keeps its own open flag. */
export function usePopover<T extends HTMLElement = HTMLDivElement>() {
  const [open, setOpen] = useState(false);
  const ref = useRef<T>(null);
  usePopoverBehaviour(open, () => setOpen(false), ref);
  return { open, setOpen, ref, toggle: () => setOpen((was) => !was) };
}
