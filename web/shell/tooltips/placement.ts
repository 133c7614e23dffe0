// Where a tooltip stands: beside its control, on the first side (below,
// above, right, left) where it covers no other control and stays in the
// window. Where every side covers one (a dense grid), the side that covers
// least; the tooltip is gone the moment the pointer leaves its control, so
// the control the pointer goes to next is never under it on arrival.

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

export type Side = 'below' | 'above' | 'right' | 'left';

export interface Placement {
  left: number;
  top: number;
  side: Side;
}

/** Space between the control and its tooltip, and kept from the window's edges. */
export const tooltipGap = 6;

const sides: readonly Side[] = ['below', 'above', 'right', 'left'];

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

function overlap(a: Rect, b: Rect): number {
  const w = Math.min(a.left + a.width, b.left + b.width) - Math.max(a.left, b.left);
  const h = Math.min(a.top + a.height, b.top + b.height) - Math.max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

function candidate(side: Side, anchor: Rect, size: Size, viewport: Size): Placement {
  const centredX = clamp(anchor.left + (anchor.width - size.width) / 2, tooltipGap, viewport.width - size.width - tooltipGap);
  const centredY = clamp(anchor.top + (anchor.height - size.height) / 2, tooltipGap, viewport.height - size.height - tooltipGap);
  switch (side) {
    case 'below':
      return { side, left: centredX, top: anchor.top + anchor.height + tooltipGap };
    case 'above':
      return { side, left: centredX, top: anchor.top - tooltipGap - size.height };
    case 'right':
      return { side, left: anchor.left + anchor.width + tooltipGap, top: centredY };
    case 'left':
      return { side, left: anchor.left - tooltipGap - size.width, top: centredY };
  }
}

function fits(p: Placement, size: Size, viewport: Size): boolean {
  return p.left >= 0 && p.top >= 0 && p.left + size.width <= viewport.width && p.top + size.height <= viewport.height;
}

/** The place of a tooltip of `size` for the control at `anchor`, clear of `controls` (the other controls on screen) where it can be. */
export function placeTooltip(anchor: Rect, size: Size, viewport: Size, controls: readonly Rect[]): Placement {
  let best: { placement: Placement; covered: number } | null = null;
  for (const side of sides) {
    const placement = candidate(side, anchor, size, viewport);
    if (!fits(placement, size, viewport)) continue;
    const box = { left: placement.left, top: placement.top, width: size.width, height: size.height };
    let covered = overlap(box, anchor);
    for (const control of controls) covered += overlap(box, control);
    if (covered === 0) return placement;
    if (best === null || covered < best.covered) best = { placement, covered };
  }
  // A window too small for the tooltip on any side: below, kept inside as far as it goes.
  return best?.placement ?? { ...candidate('below', anchor, size, viewport), top: clamp(anchor.top + anchor.height + tooltipGap, 0, Math.max(0, viewport.height - size.height)) };
}
