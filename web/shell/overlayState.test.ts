import { describe, expect, it } from 'vitest';
import { overlayOpenOf, type OverlayState } from './overlayState';

const closed: OverlayState = {
  assetPickerOpen: false,
  paletteOpen: false,
  aiPanelOpen: false,
  llmPanelOpen: false,
  linkOpen: false,
  qrOpen: false,
  importOpen: false,
  aboutOpen: false,
  detailOpen: false,
  welcomeOpen: false,
  closePromptOpen: false,
  linkDialogOpen: false,
  displaySettingsOpen: false,
  findOpen: false,
  alertShown: false,
  updateBannerShown: false,
};

describe('overlayOpenOf', () => {
  const counted: (keyof OverlayState)[] = [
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
  ];
  const ignored: (keyof OverlayState)[] = ['closePromptOpen', 'linkDialogOpen', 'displaySettingsOpen', 'findOpen', 'alertShown', 'updateBannerShown'];

  it.each([...counted.map((k) => [k, true] as const), ...ignored.map((k) => [k, false] as const)])('%s alone: %s', (key, expected) => {
    expect(overlayOpenOf({ ...closed, [key]: true })).toBe(expected);
  });

  it('nothing open, and all the ignored ones open together, count as no overlay', () => {
    expect(overlayOpenOf(closed)).toBe(false);
    expect(overlayOpenOf({ ...closed, ...Object.fromEntries(ignored.map((k) => [k, true])) })).toBe(false);
  });
});
