import { describe, expect, it } from 'vitest';
import { capScaleAtOne, centerCameraOnBox, fitAllCamera, screenToWorld, zoomAtPoint } from './camera';
import { boxBounds, unionBox } from './geometry';
import type { CanvasCamera, CanvasModule } from './records';

const mod = (x: number, y: number, w: number, h: number): CanvasModule => ({ id: 'm', kind: 'notes', title: 'm', x, y, w, h, z: 1 });
const worldUnder = (camera: CanvasCamera, point: { x: number; y: number }) => screenToWorld(camera, point);

describe('boxes', () => {
  it('bounds and unions', () => {
    expect(boxBounds([])).toBeUndefined();
    expect(boxBounds([mod(-10, 5, 20, 20), mod(100, -50, 10, 10)])).toEqual({ x: -10, y: -50, w: 120, h: 75 });
    const box = { x: 0, y: 0, w: 1, h: 1 };
    expect(unionBox(undefined, undefined)).toBeUndefined();
    expect(unionBox(undefined, box)).toBe(box);
    expect(unionBox(box, undefined)).toBe(box);
  });
});

describe('camera', () => {
  it('maps the camera origin to the world origin', () => {
    expect(screenToWorld({ x: 40, y: 24, scale: 1 }, { x: 40, y: 24 })).toEqual({ x: 0, y: 0 });
  });

  it('keeps the world point under the zoom point', () => {
    const camera = { x: 40, y: 24, scale: 1 };
    const zoomed = zoomAtPoint(camera, { x: 100, y: 100 }, 2);
    expect(zoomed.scale).toBe(2);
    expect(worldUnder(zoomed, { x: 100, y: 100 })).toEqual(worldUnder(camera, { x: 100, y: 100 }));
  });

  it('keeps scale and place at the limit', () => {
    const camera = { x: 13, y: -7, scale: 2 };
    expect(zoomAtPoint(camera, { x: 300, y: 200 }, 1.15)).toEqual(camera);
  });

  it('fits everything visible at 1200 × 800: 0.92, then 0.8464, the centre staying put', () => {
    const viewport = { w: 1200, h: 800 };
    const modules = [mod(100, 100, 300, 200)];
    const first = fitAllCamera(modules, { x: 0, y: 0, scale: 1 }, viewport);
    expect(first.scale).toBeCloseTo(0.92, 12);
    expect(worldUnder(first, { x: 600, y: 400 }).x).toBeCloseTo(600, 9);
    expect(worldUnder(first, { x: 600, y: 400 }).y).toBeCloseTo(400, 9);
    const second = fitAllCamera(modules, first, viewport);
    expect(second.scale).toBeCloseTo(0.8464, 12);
    expect(worldUnder(second, { x: 600, y: 400 }).x).toBeCloseTo(600, 9);
  });

  it('brings content outside the view in together with the view, never zooming in', () => {
    const fitted = fitAllCamera([mod(2000, 0, 240, 120)], { x: 0, y: 0, scale: 1 }, { w: 1200, h: 800 });
    // The fit box runs from 0 to 2240 across: (1200 − 64) / 2240.
    expect(fitted.scale).toBeCloseTo(1136 / 2240, 12);
    const tiny = fitAllCamera([mod(0, 0, 240, 120)], { x: 0, y: 0, scale: 0.25 }, { w: 1200, h: 800 });
    expect(tiny.scale).toBe(0.25);
  });

  it('counts the extra box and, with no content at all, only clamps the camera', () => {
    const withFrames = fitAllCamera([], { x: 0, y: 0, scale: 1 }, { w: 1200, h: 800 }, { x: 0, y: 0, w: 4000, h: 100 });
    expect(withFrames.scale).toBeCloseTo(1136 / 4000, 12);
    expect(fitAllCamera([], { x: 5, y: 6, scale: 9 }, { w: 1200, h: 800 })).toEqual({ x: 5, y: 6, scale: 2 });
  });

  it('centres a box at a scale used unclamped', () => {
    expect(centerCameraOnBox({ x: 0, y: 0, w: 200, h: 100 }, { w: 1000, h: 600 }, 3)).toEqual({ x: 200, y: 150, scale: 3 });
  });

  it.each([
    [1.6, 1],
    [0.4, 0.4],
    [0, 1],
    [-2, 1],
    [Number.NaN, 1],
  ])('capScaleAtOne(%s) = %s', (scale, capped) => {
    expect(capScaleAtOne(scale)).toBe(capped);
  });
});
