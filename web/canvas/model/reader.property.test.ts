// normalizeLayout on arbitrary JSON: it never throws, its result meets every
// invariant of a layout, and reading the result again (or its JSON text) gives
// the same text. CANVAS_PROPERTY_RUNS lengthens the run.

import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { moduleKinds, type CanvasLayout } from './records';
import { normalizeLayout } from './reader';

const RUNS = Number(process.env.CANVAS_PROPERTY_RUNS) || 1000;

// Plain JSON rarely looks like a layout, so most values are built from
// layout-shaped pieces with wrong types, odd numbers and stray members mixed in.
const anyJson = fc.jsonValue({ maxDepth: 2 });
const number = fc.oneof(
  fc.double({ noDefaultInfinity: true, noNaN: true }),
  fc.integer({ min: -2000, max: 2000 }),
  fc.constantFrom(0, -0, 0.5, -0.5, 2.5, -2.5, 1599.5, -1600.5, 1e308, -1e308, Number.MAX_SAFE_INTEGER),
  fc.string({ maxLength: 3 }),
  fc.constant(null),
);
const id = fc.oneof(fc.constantFrom('a', 'b', 'c', 'f', 'g', '', 'm-editor', 'm-ai', 'm-assets'), fc.string({ maxLength: 4 }), fc.integer());
const maybe = <T>(arb: fc.Arbitrary<T>) => fc.option(arb, { nil: undefined, freq: 3 });

const moduleEntry = fc.record(
  {
    id,
    kind: fc.oneof(fc.constantFrom(...moduleKinds), fc.constantFrom('video', '', 'Editor'), fc.integer()),
    title: maybe(fc.oneof(fc.string({ maxLength: 6 }), fc.integer())),
    x: maybe(number),
    y: maybe(number),
    w: maybe(number),
    h: maybe(number),
    z: maybe(number),
    src: maybe(fc.oneof(fc.string({ maxLength: 4 }), fc.integer())),
    alt: maybe(fc.oneof(fc.string({ maxLength: 4 }), fc.boolean())),
    frameId: maybe(id),
    locked: maybe(fc.oneof(fc.boolean(), fc.integer({ min: 0, max: 1 }), fc.constant('true'))),
    extra: maybe(anyJson),
  },
  { requiredKeys: [] },
);
const frameEntry = fc.record(
  {
    id,
    title: maybe(fc.oneof(fc.string({ maxLength: 6 }), fc.constant(null))),
    x: maybe(number),
    y: maybe(number),
    w: maybe(number),
    h: maybe(number),
    color: maybe(fc.oneof(fc.constantFrom('#3b82f6', ''), fc.integer())),
    collapsed: maybe(fc.oneof(fc.boolean(), fc.constant('true'), fc.integer())),
  },
  { requiredKeys: [] },
);
const edgeEntry = fc.record(
  { from: id, to: id, label: maybe(fc.oneof(fc.string({ maxLength: 4 }), anyJson)) },
  { requiredKeys: [] },
);
const list = <T>(entry: fc.Arbitrary<T>) => fc.array(fc.oneof({ weight: 5, arbitrary: entry }, { weight: 1, arbitrary: anyJson }), { maxLength: 8 });
const layoutShaped = fc.record(
  {
    modules: fc.oneof({ weight: 6, arbitrary: list(moduleEntry) }, { weight: 1, arbitrary: anyJson }),
    frames: fc.oneof({ weight: 6, arbitrary: list(frameEntry) }, { weight: 1, arbitrary: anyJson }),
    edges: fc.oneof({ weight: 6, arbitrary: list(edgeEntry) }, { weight: 1, arbitrary: anyJson }),
    view: fc.oneof(fc.record({ x: number, y: number, scale: number }, { requiredKeys: [] }), anyJson),
    notes: anyJson,
  },
  { requiredKeys: [] },
);
const stored = fc.oneof({ weight: 1, arbitrary: anyJson }, { weight: 6, arbitrary: layoutShaped });

const isWhole = (v: unknown) => typeof v === 'number' && Number.isInteger(v);
const inWorld = (v: number) => v >= -1600 && v <= 1600;

/** Every broken invariant, by name; empty for a valid layout. */
function brokenInvariants(layout: CanvasLayout, allowEmpty: boolean): string[] {
  const broken: string[] = [];
  const check = (ok: boolean, name: string) => {
    if (!ok) broken.push(name);
  };
  check(Object.keys(layout).join() === 'modules,frames,edges,view', 'layout members');
  const frameIds = new Set<string>();
  for (const frame of layout.frames) {
    check(typeof frame.id === 'string' && frame.id !== '' && !frameIds.has(frame.id), `frame id ${frame.id}`);
    frameIds.add(frame.id);
    check(typeof frame.title === 'string' && frame.title !== '', 'frame title');
    check(isWhole(frame.x) && isWhole(frame.y) && inWorld(frame.x) && inWorld(frame.y), 'frame position');
    check(isWhole(frame.w) && frame.w >= 120 && isWhole(frame.h) && frame.h >= 60, 'frame size');
    check(!('color' in frame) || (typeof frame.color === 'string' && frame.color !== ''), 'frame color');
    check(typeof frame.collapsed === 'boolean', 'frame collapsed');
  }
  check(allowEmpty || layout.modules.length > 0, 'modules present');
  const moduleIds = new Set<string>();
  for (const module of layout.modules) {
    moduleIds.add(module.id);
    check(typeof module.id === 'string', 'module id');
    check(moduleKinds.includes(module.kind), 'module kind');
    check(typeof module.title === 'string' && module.title !== '', 'module title');
    check(isWhole(module.x) && isWhole(module.y) && inWorld(module.x) && inWorld(module.y), 'module position');
    check(isWhole(module.w) && module.w >= 240 && isWhole(module.h) && module.h >= 120, 'module size');
    check(Number.isFinite(module.z), 'module z');
    check(!('src' in module) || (typeof module.src === 'string' && module.src !== ''), 'module src');
    check(!('alt' in module) || typeof module.alt === 'string', 'module alt');
    check(!('frameId' in module) || frameIds.has(module.frameId as string), 'module frameId');
    check(!('locked' in module) || module.locked === true, 'module locked');
  }
  for (const edge of layout.edges) {
    check(moduleIds.has(edge.from) && moduleIds.has(edge.to), 'edge ends');
    check(!('label' in edge) || typeof edge.label === 'string', 'edge label');
  }
  const { view } = layout;
  check(Number.isFinite(view.x) && Number.isFinite(view.y), 'view offset');
  check(view.scale >= 0.25 && view.scale <= 2, 'view scale');
  return broken;
}

describe('normalizeLayout on arbitrary JSON', () => {
  it.each([false, true])('never throws, keeps every invariant and is a fixed point (allowEmpty %s)', (allowEmpty) => {
    fc.assert(
      fc.property(stored, (value) => {
        const once = normalizeLayout(value, { allowEmpty });
        const broken = brokenInvariants(once, allowEmpty);
        if (broken.length > 0) expect(broken).toEqual([]);
        const text = JSON.stringify(once);
        const again = JSON.stringify(normalizeLayout(once, { allowEmpty }));
        const reread = JSON.stringify(normalizeLayout(JSON.parse(text), { allowEmpty }));
        if (again !== text || reread !== text) expect({ again, reread }).toEqual({ again: text, reread: text });
      }),
      { numRuns: RUNS },
    );
  }, 120_000);
});
