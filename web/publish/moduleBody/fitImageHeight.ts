// An image module keeps its width and takes the height of its picture's
// proportions, so the picture fills it without bands.
import { roundHalfUp, type Workspace } from '../../canvas/model';

/** The height that shows a picture of w0 × h0 at the given width; null when the size says nothing. */
export function fittedImageHeight(width: number, naturalWidth: number, naturalHeight: number): number | null {
  if (!(naturalWidth > 0) || !(naturalHeight > 0)) return null;
  return Math.max(1, roundHalfUp((width * naturalHeight) / naturalWidth));
}

/**
 * The change to the latest workspace that gives the module its fitted
 * height, or null when nothing would change. It is applied to the latest
 * workspace, not the one this render saw: pictures load in any order.
 */
export function imageHeightUpdate(
  module: { id: string; w: number; h: number },
  naturalWidth: number,
  naturalHeight: number,
): ((latest: Workspace) => Workspace) | null {
  const h = fittedImageHeight(module.w, naturalWidth, naturalHeight);
  if (h === null || h === module.h) return null;
  return (latest) => ({
    ...latest,
    modules: latest.modules.map((m) => (m.id === module.id ? { ...m, h } : m)),
  });
}
