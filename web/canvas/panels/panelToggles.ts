// The corner bar's two panel toggles carry this marker with the panel's name.
// A press on a panel's own toggle is not a press outside it: the toggle's click
// closes the open panel, and the outside press must not close it first (the
// click would then open it again).

export type PanelName = 'index' | 'versions';

export const panelToggleAttribute = 'data-panel-toggle';

export function isPanelToggle(target: EventTarget | null, panel: PanelName): boolean {
  return target instanceof Element && target.closest(`[${panelToggleAttribute}="${panel}"]`) !== null;
}
