// Whether the page runs inside the desktop host: decided once, from the
// presence of the framework's page bridge.

/** True exactly when the framework's page bridge is on the window; nothing is called. */
export function detectDesktopShell(): boolean {
  if (typeof window === 'undefined') return false;
  return '__VELMORA_IPC__' in window;
}

export const isDesktopShell: boolean = detectDesktopShell();
