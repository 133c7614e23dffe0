import { describe, expect, it } from 'vitest';
import { heldDrawnArea, worldInView } from './drawnArea';
import type { CanvasBox, CanvasCamera } from './records';

const viewport = { w: 1000, h: 800 };
const at = (x: number, y: number, scale = 1): CanvasCamera => ({ x, y, scale });
// A fresh area for the camera at the origin: the view 0–1000 × 0–800 and a quarter of it on each side.
const origin: CanvasBox = { x: -250, y: -200, w: 1500, h: 1200 };

describe('heldDrawnArea', () => {
  const cases: { name: string; last: CanvasBox | null; camera: CanvasCamera; size?: { w: number; h: number }; expected: CanvasBox | null | 'last' }[] = [
    { name: 'first: the view with its margin', last: null, camera: at(0, 0), expected: origin },
    { name: 'a pan that stays inside keeps it', last: origin, camera: at(-240, 190), expected: 'last' },
    { name: 'a pan past its edge takes a fresh one', last: origin, camera: at(-260, 0), expected: { x: 10, y: -200, w: 1500, h: 1200 } },
    { name: 'a zoom out past it takes a fresh one', last: origin, camera: at(0, 0, 0.5), expected: { x: -500, y: -400, w: 3000, h: 2400 } },
    { name: 'a small zoom in keeps it', last: origin, camera: at(0, 0, 1.5), expected: 'last' },
    { name: 'a zoom in that leaves it over twice the size needed takes a fresh one', last: origin, camera: at(0, 0, 2.5), expected: worldInView(at(0, 0, 2.5), viewport, 0.25) },
    { name: 'no size yet: everything', last: origin, camera: at(0, 0), size: { w: 0, h: 0 }, expected: null },
  ];
  it.each(cases)('$name', ({ last, camera, size, expected }) => {
    const area = heldDrawnArea(last, camera, size ?? viewport);
    if (expected === 'last') expect(area).toBe(last);
    else expect(area).toEqual(expected);
  });

  it('always holds the whole view', () => {
    let last: CanvasBox | null = null;
    for (let i = 0; i < 500; i += 1) {
      const camera = at(Math.sin(i) * 3000, Math.cos(i * 1.7) * 3000, 0.2 + (i % 17) / 8);
      last = heldDrawnArea(last, camera, viewport);
      const view = worldInView(camera, viewport);
      expect(last).not.toBeNull();
      expect(last!.x <= view.x && last!.y <= view.y && last!.x + last!.w >= view.x + view.w && last!.y + last!.h >= view.y + view.h).toBe(true);
    }
  });
});
