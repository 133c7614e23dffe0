// The root component's palette and rail: the command list made on every
// render from the App's state and operations, the palette mounted in every
// shell mode, and the publish mode's rail over the inspector's state.
import type { ReactNode } from 'react';
import { activeBoard } from '../canvas/boards/index';
import { buildCanvasPaletteCommands, type CanvasPaletteInput } from '../canvas/palette/canvasPaletteCommands';
import { paletteMounted } from '../canvas/palette/automation';
import type { CanvasPanels } from './canvasRequests';
import { lazyView } from './lazyView';

// The palette loads at its first opening, the rail with the publish mode.
const CommandPalette = lazyView(() => import('../canvas/palette/CommandPalette').then((m) => m.CommandPalette), { overlay: true });
const CanvasRail = lazyView(() => import('../canvas/rail/CanvasRail').then((m) => m.CanvasRail));

export interface ShellPaletteInput extends CanvasPaletteInput {
  paletteOpen: boolean;
  panels: CanvasPanels;
}

export interface ShellPalette {
  palette: ReactNode;
  rail: ReactNode;
}

export const noBoardName = '画板';

export function shellPalette(input: ShellPaletteInput): ShellPalette {
  const { panels, setPaletteOpen } = input;
  // Closed, the palette draws nothing: it is mounted only while open, which keeps its script unloaded until then.
  const palette = paletteMounted() && input.paletteOpen ? (
    <CommandPalette open={input.paletteOpen} commands={buildCanvasPaletteCommands(input)} onClose={() => setPaletteOpen(false)} />
  ) : null;
  const rail = (
    <CanvasRail
      onOpenPalette={() => setPaletteOpen(true)}
      onOpenTab={(tab) => {
        panels.setInspectorTab(tab);
        panels.setInspectorOpen(true);
      }}
      inspectorOpen={panels.inspectorOpen}
      onToggleInspector={() => panels.setInspectorOpen((open) => !open)}
      boardCount={input.boards.boards.length}
      boardName={activeBoard(input.boards)?.name ?? noBoardName}
    />
  );
  return { palette, rail };
}
