import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { freeCentreNear, layoutBoxes, placementGap } from './placement';
import { defaultModules, worldLimit, type CanvasBox, type CanvasFrame } from './records';

const frameSize = { w: 415, h: 737 };
const imageSize = { w: 375, h: 667 };

/** Tiles of 300 px with 40 px between them over the whole world and beyond, less the ones named "column,row". */
function tiles(holes: string[] = []): CanvasBox[] {
  const boxes: CanvasBox[] = [];
  for (let i = 0; i < 13; i += 1) {
    for (let j = 0; j < 13; j += 1) {
      if (!holes.includes(`${i},${j}`)) boxes.push({ x: -1700 + 340 * i, y: -1700 + 340 * j, w: 300, h: 300 });
    }
  }
  return boxes;
}

function coversAny(centre: { x: number; y: number }, size: { w: number; h: number }, boxes: readonly CanvasBox[], gap: number): boolean {
  const x = centre.x - size.w / 2;
  const y = centre.y - size.h / 2;
  return boxes.some((b) => x < b.x + b.w + gap && x + size.w > b.x - gap && y < b.y + b.h + gap && y + size.h > b.y - gap);
}

describe('freeCentreNear', () => {
  const workbench = layoutBoxes(defaultModules(), []);
  // What the default board shows at 100 % in a window of about 1000 × 800 px.
  const view = { x: -40, y: -24, w: 1000, h: 800 };
  const cases: {
    name: string;
    size: { w: number; h: number };
    centre: { x: number; y: number };
    boxes: CanvasBox[];
    within?: CanvasBox;
    expected: { x: number; y: number };
  }[] = [
    { name: 'an empty board keeps the asked centre as it is', size: frameSize, centre: { x: 12.25, y: -3.5 }, boxes: [], expected: { x: 12.25, y: -3.5 } },
    {
      name: 'a spot that covers nothing is kept',
      size: imageSize,
      centre: { x: 2000 - 1600, y: 1400 },
      boxes: workbench,
      expected: { x: 400, y: 1400 },
    },
    {
      // In front of the editor it would hide it and take its presses: beside the workbench instead, 24 px off
      // (no free spot lies wholly in view).
      name: 'a frame asked for over the default workbench goes beside it, lined up',
      size: frameSize,
      centre: { x: 460, y: 376 },
      boxes: workbench,
      within: view,
      expected: { x: -439 + 207.5, y: 8 + 368.5 },
    },
    {
      name: 'a spot in view wins over a nearer one out of view',
      size: { w: 300, h: 200 },
      centre: { x: 500, y: 100 },
      boxes: [{ x: 300, y: 0, w: 400, h: 200 }],
      within: { x: 0, y: 0, w: 1000, h: 600 },
      expected: { x: 500, y: 200 + placementGap + 100 },
    },
    {
      name: 'a crowded board: the one gap large enough, nearest spot in it',
      size: frameSize,
      centre: { x: 300, y: 300 },
      boxes: tiles(['5,5', '6,5', '5,6', '6,6', '5,7', '6,7']),
      expected: { x: 93 + 207.5, y: -16 + 368.5 },
    },
    {
      name: 'a box larger than every gap goes where it was asked for',
      size: frameSize,
      centre: { x: 300, y: 300 },
      boxes: tiles(),
      expected: { x: 300, y: 300 },
    },
  ];
  it.each(cases)('$name', ({ size, centre, boxes, within, expected }) => {
    const placed = freeCentreNear(size, centre, boxes, { within });
    expect(placed).toEqual(expected);
    if (placed !== centre) expect(coversAny(placed, size, boxes, placementGap)).toBe(false);
  });

  it('on any board gives a box that covers nothing and stays in the world, or the asked centre', () => {
    const box = fc.record({ x: fc.integer({ min: -1600, max: 1600 }), y: fc.integer({ min: -1600, max: 1600 }), w: fc.integer({ min: 240, max: 700 }), h: fc.integer({ min: 120, max: 700 }) });
    const size = fc.oneof(fc.constant(frameSize), fc.record({ w: fc.integer({ min: 240, max: 900 }), h: fc.integer({ min: 120, max: 900 }) }));
    const point = fc.record({ x: fc.double({ min: -1800, max: 1800, noNaN: true }), y: fc.double({ min: -1800, max: 1800, noNaN: true }) });
    fc.assert(
      fc.property(fc.array(box, { maxLength: 120 }), size, point, (boxes, size, centre) => {
        const placed = freeCentreNear(size, centre, boxes);
        if (placed === centre) return;
        const x = placed.x - size.w / 2;
        const y = placed.y - size.h / 2;
        expect(coversAny(placed, size, boxes, placementGap)).toBe(false);
        expect(Number.isInteger(x) && Number.isInteger(y)).toBe(true);
        expect(Math.abs(x) <= worldLimit && Math.abs(y) <= worldLimit).toBe(true);
      }),
      { numRuns: 300 },
    );
  });

  it('counts a folded frame by its header only and every module, hidden ones too', () => {
    const folded: CanvasFrame = { id: 'frame-1', title: 'f', x: 0, y: 0, w: 415, h: 737, collapsed: true };
    const hidden = { ...defaultModules()[3], frameId: 'frame-1' };
    expect(layoutBoxes([hidden], [folded])).toEqual([
      { x: 0, y: 650, w: 760, h: 200 },
      { x: 0, y: 0, w: 415, h: 30 },
    ]);
  });
});
