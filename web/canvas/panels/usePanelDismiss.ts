// How the content index and the versions panel close: Escape anywhere on the
// page (a rename in progress takes the first one) and a press outside the
// panel, seen in the capture phase, except on the panel's own toggle. The
// press goes on to do its usual work where it lands.

import { useEffect, useRef, type RefObject } from 'react';
import { useOutsideClick } from '../../shell/modal';
import { isPanelToggle, type PanelName } from './panelToggles';

export interface PanelDismiss {
  root: RefObject<HTMLElement | null>;
  panel: PanelName;
  /** Escape while renaming: ends the rename and returns true; otherwise false. */
  cancelRename: () => boolean;
  onClose: () => void;
}

export function usePanelDismiss({ root, panel, cancelRename, onClose }: PanelDismiss): void {
  const latest = useRef({ cancelRename, onClose });
  latest.current = { cancelRename, onClose };

  useEffect(() => {
    // Bubble phase: an Escape that an open dialog's layer takes never arrives here.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      if (latest.current.cancelRename()) return;
      latest.current.onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  useOutsideClick(() => latest.current.onClose(), { ref: root, ignore: (target) => isPanelToggle(target, panel) });
}
