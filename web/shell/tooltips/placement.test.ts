import { describe, expect, it } from 'vitest';
import { placeTooltip, tooltipGap, type Rect } from './placement';

const viewport = { width: 960, height: 720 };
const size = { width: 80, height: 24 };
const button = (left: number, top: number): Rect => ({ left, top, width: 32, height: 32 });
const overlaps = (a: Rect, b: Rect) =>
  a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

describe('placeTooltip', () => {
  // [case, anchor, other controls, side]
  it.each<[string, Rect, Rect[], string]>([
    ['a lone row with room below: below', button(100, 40), [button(60, 40), button(140, 40)], 'below'],
    ['a second row under it: above, clear of both rows', button(100, 40), [button(60, 40), button(140, 40), button(80, 80), button(120, 80)], 'above'],
    ['at the window\'s bottom edge: above', button(100, 690), [], 'above'],
    ['rows above and below, room at the side: right', button(100, 100), [button(100, 60), button(100, 140), button(60, 100)], 'right'],
  ])('%s', (_case, anchor, controls, side) => {
    const at = placeTooltip(anchor, size, viewport, controls);
    expect(at.side).toBe(side);
    const box = { left: at.left, top: at.top, width: size.width, height: size.height };
    for (const control of [anchor, ...controls]) expect(overlaps(box, control)).toBe(false);
    expect(at.left >= 0 && at.top >= 0 && at.left + size.width <= viewport.width && at.top + size.height <= viewport.height).toBe(true);
  });

  it('in a dense grid takes the side that covers least, never the control itself', () => {
    const grid: Rect[] = [];
    for (let row = 0; row < 5; row++) for (let col = 0; col < 8; col++) grid.push({ left: 50 + col * 34, top: 100 + row * 34, width: 32, height: 32 });
    const anchor = grid[2 * 8 + 3];
    const small = { width: 30, height: 24 };
    const at = placeTooltip(anchor, small, viewport, grid.filter((r) => r !== anchor));
    const box = { left: at.left, top: at.top, width: small.width, height: small.height };
    expect(overlaps(box, anchor)).toBe(false);
    expect(grid.filter((r) => overlaps(box, r)).length).toBeLessThanOrEqual(2);
  });

  it('keeps a wide tooltip inside the window, shifted along its side', () => {
    const at = placeTooltip(button(4, 40), { width: 300, height: 24 }, viewport, []);
    expect(at).toEqual({ side: 'below', left: tooltipGap, top: 40 + 32 + tooltipGap });
  });

  it('in a window too small for any side it stays inside, below its control as far as it goes', () => {
    const at = placeTooltip(button(10, 10), { width: 200, height: 60 }, { width: 220, height: 70 }, []);
    expect(at.side).toBe('below');
    expect(at.top).toBe(10);
  });
});
