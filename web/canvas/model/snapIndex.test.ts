// The prepared search of a drag gives what the linear search gives, on any
// board: the same place, the same snapped lines and the same hints, ties
// included.

import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import type { CanvasModule } from './records';
import { moveModuleWithSnap } from './snap';
import { buildSnapIndex, indexedSnapStep } from './snapIndex';

// Few distinct coordinates and sizes, so that lines coincide and equal distances are common.
const coordinate = fc.oneof(fc.integer({ min: -1700, max: 1700 }), fc.constantFrom(0, 8, 9, -8, 100, 101, 240, 241));
const size = fc.oneof(fc.integer({ min: 240, max: 700 }), fc.constantFrom(240, 241, 255, 360));
const module = fc.record({
  id: fc.constantFrom('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'),
  x: coordinate,
  y: coordinate,
  w: size,
  h: size,
});

describe('the prepared snap search', () => {
  it('moves and shows lines as moveModuleWithSnap does', () => {
    fc.assert(
      fc.property(
        fc.array(module, { minLength: 1, maxLength: 40 }),
        fc.nat(),
        fc.record({ x: fc.oneof(coordinate, fc.double({ min: -1800, max: 1800, noNaN: true })), y: coordinate }),
        fc.boolean(),
        fc.boolean(),
        (records, pick, target, snap, guides) => {
          const modules: CanvasModule[] = records.map((r, i) => ({ ...r, kind: 'notes', title: r.id, z: i }));
          const id = modules[pick % modules.length].id;
          const dragged = modules.find((m) => m.id === id)!;
          const expected = moveModuleWithSnap(modules, id, target, snap, guides);
          expect(indexedSnapStep(buildSnapIndex(modules, id), dragged, target, snap, guides)).toEqual(expected);
        },
      ),
      { numRuns: 2000 },
    );
  });
});
