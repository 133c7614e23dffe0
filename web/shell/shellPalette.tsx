// The root component's palette and rail: the command list made on every
// render from the App's state and operations, the palette mounted in every
// shell mode, and the publish mode's rail over the inspector's state.
import type { ReactNode } from 'react';
import { activeBoard } from '../canvas/boards/index';
import { buildCanvasPaletteCommands, CommandPalette, type CanvasPaletteInput } from '../canvas/palette/index';
import { paletteMounted } from '../canvas/palette/automation';
import { CanvasRail } from '../canvas/rail/CanvasRail';
import type { CanvasPanels } from './canvasRequests';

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
  const palette = paletteMounted() ? (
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
