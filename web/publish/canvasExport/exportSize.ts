// The width of a long-image export follows its widest picture, within bounds.
import { roundHalfUp } from '../../canvas/model';

export const maxExportWidth = 1200;
export const minExportWidth = 375;
/** The padding the canvas exports draw around their content, in CSS pixels. */
export const exportPadding = 24;

/**
 * The minimum bounds the content, the maximum the whole width with both
 * paddings. Widths that are no finite number above 0 never count.
 */
export function exportPngWidth(widths: readonly number[] = [], padding = 0): number {
  let widest = 0;
  for (const width of widths) if (Number.isFinite(width) && width > widest) widest = width;
  const pad = Number.isFinite(padding) ? Math.max(0, roundHalfUp(padding)) : 0;
  return Math.min(maxExportWidth, roundHalfUp(Math.max(widest, minExportWidth) + 2 * pad));
}
