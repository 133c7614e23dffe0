// Which open things count as an overlay. While one does, the canvas ignores
// its keys and the editing shortcuts are off. The close prompt, the link
// dialog, the display popover, the find bar, the alert bar and the update
// banner leave them on, so they are listed here only to be ignored.
export interface OverlayState {
  assetPickerOpen: boolean;
  paletteOpen: boolean;
  aiPanelOpen: boolean;
  llmPanelOpen: boolean;
  linkOpen: boolean;
  qrOpen: boolean;
  importOpen: boolean;
  aboutOpen: boolean;
  detailOpen: boolean;
  welcomeOpen: boolean;
  closePromptOpen: boolean;
  linkDialogOpen: boolean;
  displaySettingsOpen: boolean;
  findOpen: boolean;
  alertShown: boolean;
  updateBannerShown: boolean;
}

export const countedOverlays = [
  'assetPickerOpen',
  'paletteOpen',
  'aiPanelOpen',
  'llmPanelOpen',
  'linkOpen',
  'qrOpen',
  'importOpen',
  'aboutOpen',
  'detailOpen',
  'welcomeOpen',
] as const satisfies readonly (keyof OverlayState)[];

export function overlayOpenOf(state: Pick<OverlayState, (typeof countedOverlays)[number]>): boolean {
  return countedOverlays.some((key) => state[key]);
}
