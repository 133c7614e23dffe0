// The command palette: records, search, the component and the publish mode's list.
export { type PaletteCommand, type PaletteGroup, groupPaletteCommands, matchesPaletteQuery, paletteDisplayRows, paletteSearchText, rankPaletteCommands } from './palette';
export { CommandPalette, palettePlaceholder, type CommandPaletteProps } from './CommandPalette';
export { buildCanvasPaletteCommands, templateHintLength, type CanvasPaletteInput } from './canvasPaletteCommands';
