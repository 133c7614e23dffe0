// Canvas model speed, each subject against a reference measured in the same
// run. Rounds alternate which side goes first; every round gives one ratio,
// and the figures are the median ratio with its spread.
//
// - One drag step as the board takes it (interactionStep of a module move,
//   snap and guides on, each step fed the workspace the step before made) at
//   1,000 modules against the same step at 100. Goal: at most 12 x (10 x the
//   modules). Beside it, the same for the linear search alone
//   (moveModuleWithSnap), which the board no longer runs at each step.
// - The start-up read, JSON.parse + normalizeWorkspace, of a stored workspace
//   with 1,000 modules, 1,000 edges and 30 frames, against JSON.parse alone of
//   the same text. Goal: at most 3 x.
//
// Goals print; they do not fail the run.
//
//   npx vitest run --config bench/vitest.config.ts bench/canvas

import { expect, test } from 'vitest';
import { beginInteraction, interactionStep } from '../../web/canvas/interaction/interaction';
import {
  moduleKinds,
  moveModuleWithSnap,
  normalizeWorkspace,
  type CanvasEdge,
  type CanvasFrame,
  type CanvasModule,
  type Workspace,
} from '../../web/canvas/model/index';
import { goal, ms, paired, quantile, spread } from '../lib/paired';
import { random } from '../lib/random';

function storedWorkspace(moduleCount: number, edgeCount: number, frameCount: number, seed: number): Workspace {
  const next = random(seed);
  const int = (min: number, max: number) => min + Math.floor(next() * (max - min + 1));
  const frames: CanvasFrame[] = Array.from({ length: frameCount }, (_, i) => ({
    id: `frame-${i + 1}`,
    title: `画框 ${i + 1}`,
    x: int(-1600, 1600),
    y: int(-1600, 1600),
    w: 415,
    h: 737,
    color: '#3b82f6',
    collapsed: i % 7 === 0,
  }));
  const modules: CanvasModule[] = Array.from({ length: moduleCount }, (_, i) => {
    const kind = moduleKinds[i % moduleKinds.length];
    const module: CanvasModule = {
      id: kind === 'image' ? `image-${i + 1}` : `m-${i + 1}`,
      kind,
      title: `模块 ${i + 1}`,
      x: int(-1600, 1600),
      y: int(-1600, 1600),
      w: int(240, 640),
      h: int(120, 700),
      z: i + 1,
    };
    if (kind === 'image') {
      module.src = `/home/writer/图片/${i + 1}.png`;
      module.alt = '';
    }
    if (frameCount > 0 && next() < 0.3) module.frameId = frames[int(0, frameCount - 1)].id;
    if (next() < 0.05) module.locked = true;
    return module;
  });
  const edges: CanvasEdge[] = Array.from({ length: edgeCount }, (_, i) => {
    const edge: CanvasEdge = { from: modules[int(0, moduleCount - 1)].id, to: modules[int(0, moduleCount - 1)].id };
    if (i % 3 === 0) edge.label = '下一步';
    return edge;
  });
  return { modules, frames, edges, view: { x: 40, y: 24, scale: 1 }, notes: '便签文字'.repeat(50) };
}

test('canvas model: drag step scaling and start-up read', () => {
  const lines = ['', `canvas model bench; Node ${process.version}; the machine may be shared, so figures are ratios within one run`];

  // A drag that sweeps across the world, so the step meets snaps, hints and plain moves alike.
  const dragOf = (modules: CanvasModule[]) => {
    const id = modules[modules.length >> 1].id;
    let k = 0;
    let sink = 0;
    return {
      run: () => {
        k = (k + 1) % 997;
        const step = moveModuleWithSnap(modules, id, { x: -1600 + ((k * 37) % 3200), y: -1600 + ((k * 53) % 3200) }, true, true);
        sink += step.module ? step.module.x : 0;
        return sink;
      },
    };
  };
  const small = storedWorkspace(100, 0, 0, 11).modules;
  const large = storedWorkspace(1000, 0, 0, 11).modules;
  const snapped = moveModuleWithSnap(large, large[500].id, { x: large[3].x + 2, y: large[3].y + 300 }, true, true);
  expect(snapped.guides.x).toBeDefined();
  // The board's step: one drag of the middle module, each step given the workspace the one before made.
  const boardDragOf = (modules: CanvasModule[]) => {
    const id = modules[modules.length >> 1].id;
    let workspace: Workspace = { modules, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '' };
    const interaction = beginInteraction(workspace, { kind: 'move', id }, { x: 0, y: 0 });
    const toggles = { snap: true, guides: true };
    let k = 0;
    // The drag's first step prepares its search; that is once a drag, not a step.
    workspace = interactionStep(workspace, interaction, { x: 1, y: 1 }, toggles).workspace;
    return {
      run: () => {
        k = (k + 1) % 997;
        workspace = interactionStep(workspace, interaction, { x: -1600 + ((k * 37) % 3200), y: -1600 + ((k * 53) % 3200) }, toggles).workspace;
        return workspace;
      },
    };
  };
  const step = paired(101, { ...boardDragOf(large), calls: 2000 }, { ...boardDragOf(small), calls: 2000 });
  const prepare = paired(31, { run: () => interactionStep({ modules: large, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '' }, beginInteraction({ modules: large, frames: [], edges: [], view: { x: 0, y: 0, scale: 1 }, notes: '' }, { kind: 'move', id: large[500].id }, { x: 0, y: 0 }), { x: 5, y: 5 }, { snap: true, guides: true }), calls: 20 }, { ...dragOf(large), calls: 200 });
  const drag = paired(101, { ...dragOf(large), calls: 200 }, { ...dragOf(small), calls: 2000 });
  lines.push(
    'one drag step as the board takes it (prepared search), snap and guides on',
    `  100 modules         ${ms(step.reference)}`,
    `  1,000 modules       ${ms(step.subject)}`,
    `  1,000 / 100         ${spread(step.ratios)}`,
    `  goal <= 12 x: ${goal(quantile(step.ratios, 0.75) <= 12)} (at the upper quartile)`,
    `  the drag's first step at 1,000 (prepares the search) ${ms(prepare.subject)}, ${quantile(prepare.ratios, 0.5).toFixed(1)} x one linear step`,
    'the linear search alone (moveModuleWithSnap), snap and guides on',
    `  100 modules         ${ms(drag.reference)}`,
    `  1,000 modules       ${ms(drag.subject)}`,
    `  1,000 / 100         ${spread(drag.ratios)}`,
  );

  const stored = storedWorkspace(1000, 1000, 30, 23);
  const text = JSON.stringify(stored);
  const read = normalizeWorkspace(JSON.parse(text));
  // The timings stand for a read that keeps everything: a valid layout reads back as itself.
  expect(JSON.stringify(read)).toBe(text);
  let sink = 0;
  // Thirty reads a sample, so the collection of one side's garbage spreads over many calls.
  const startUp = paired(
    61,
    { run: () => (sink += normalizeWorkspace(JSON.parse(text)).modules.length), calls: 30 },
    { run: () => (sink += (JSON.parse(text) as Workspace).modules.length), calls: 30 },
  );
  lines.push(
    `start-up read: ${text.length} code units, 1,000 modules, 1,000 edges, 30 frames`,
    `  JSON.parse              ${ms(startUp.reference)}`,
    `  parse + normalise       ${ms(startUp.subject)}`,
    `  ratio                   ${spread(startUp.ratios)}`,
    `  goal <= 3 x: ${goal(quantile(startUp.ratios, 0.5) <= 3)}`,
  );
  expect(sink).toBeGreaterThan(0);
  console.log(lines.join('\n'));
});
