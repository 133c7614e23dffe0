// When a WebDriver session drives the page, the end-to-end tests and the
// benchmark reach the board's commands and display switches through one frozen
// object: what the corner bar, the dock and the palette do by pointer. It
// offers nothing a driven page could not do itself.

import type { CanvasCommandKind } from '../../shell/canvasRequests';
import type { DisplayToggles } from '../model/index';
import type { BoardController } from './controller';

let runCommand: ((kind: CanvasCommandKind) => void) | null = null;
let mounted: BoardController | null = null;

const driven = typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true;

/** The App's command runner; the latest one wins. */
export function registerCanvasCommands(run: (kind: CanvasCommandKind) => void): () => void {
  if (!driven) return () => {};
  runCommand = run;
  return () => {
    if (runCommand === run) runCommand = null;
  };
}

/** The mounted board, while it is mounted. */
export function registerBoard(board: BoardController): () => void {
  if (!driven) return () => {};
  mounted = board;
  return () => {
    if (mounted === board) mounted = null;
  };
}

declare global {
  interface Window {
    __velmoraCanvas?: unknown;
  }
}

if (driven && !('__velmoraCanvas' in window)) {
  Object.defineProperty(window, '__velmoraCanvas', {
    value: Object.freeze({
      command: (kind: CanvasCommandKind) => {
        if (!runCommand) throw new Error('no canvas command runner');
        runCommand(kind);
      },
      setToggle: (name: keyof DisplayToggles, on: boolean) => {
        if (!mounted) throw new Error('no board mounted');
        mounted.update({ toggles: { ...mounted.state.toggles, [name]: on === true } });
      },
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
