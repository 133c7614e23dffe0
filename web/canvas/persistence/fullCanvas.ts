// A canvas at its design ceiling, for the storage volume test and the
// persistence benchmark: every list at its limit, every layout with as many
// modules as asked, text as the application makes it (Chinese default titles,
// file names, paths under the writer's 图片 folder). Deterministic.

import { type CanvasBoardSet } from '../boards/index';
import { type CanvasKeyframe } from '../keyframes/index';
import {
  frameColors,
  maxVersions,
  moduleKindTitles,
  type CanvasEdge,
  type CanvasFrame,
  type CanvasLayout,
  type CanvasModule,
  type CanvasSnapshot,
  type CanvasVersion,
  type CanvasVersionStore,
  type ModuleKind,
  type SavedCanvasView,
  type Workspace,
} from '../model/index';
import { layoutToTemplate, maxUserTemplates, type CanvasTemplate } from '../templates/index';

export const ceilingModules = 300;
export const ceilingFrames = 24;
export const ceilingEdges = 20;
export const ceilingBoards = 8;
export const ceilingSnapshots = 20;
export const ceilingViews = 12;
export const ceilingKeyframes = 24;

// Three of five modules are pictures: at this size a canvas is mostly images.
const kindCycle: ModuleKind[] = ['image', 'notes', 'image', 'editor', 'image', 'image', 'ai', 'image', 'assets', 'image'];
const baseTime = 1_760_000_000_000;

/** Spread over the world, half of them in frames. `tag` makes each layout's records differ. */
export function fullLayout(moduleCount: number, tag: number): CanvasLayout {
  const frames: CanvasFrame[] = Array.from({ length: ceilingFrames }, (_, i) => ({
    id: `frame-${i + 1}`,
    title: `第 ${i + 1} 屏`,
    x: -1600 + ((i * 455 + tag * 7) % 3200),
    y: -1600 + Math.floor(i / 7) * 800,
    w: 415,
    h: 737,
    color: frameColors[i % frameColors.length],
    collapsed: i % 6 === 5,
  }));
  const modules: CanvasModule[] = Array.from({ length: moduleCount }, (_, i) => {
    const kind = kindCycle[i % kindCycle.length];
    const n = tag * 1000 + i + 1;
    const module: CanvasModule = {
      id: kind === 'image' ? `image-${i + 1}` : `m-${kind}-${i + 1}`,
      kind,
      title: kind === 'image' ? `产品图-${n}.png` : moduleKindTitles[kind],
      x: -1600 + ((i * 397 + tag) % 3200),
      y: -1600 + ((i * 211 + tag * 3) % 3200),
      w: 375,
      h: 211 + (i % 456),
      z: i + 1,
    };
    if (kind === 'image') {
      module.src = `/home/writer/图片/产品图-${n}.png`;
      module.alt = '';
    }
    if (i % 2 === 1) module.frameId = frames[i % ceilingFrames].id;
    return module;
  });
  const edges: CanvasEdge[] = Array.from({ length: Math.min(ceilingEdges, moduleCount - 1) }, (_, i) => ({
    from: modules[i].id,
    to: modules[i + 1].id,
    label: '下一步',
  }));
  return { modules, frames, edges, view: { x: -312.5 + tag, y: 148.25, scale: 0.75 } };
}

export function fullWorkspace(moduleCount: number): Workspace {
  return { ...fullLayout(moduleCount, 0), notes: '要点：封面换成春季款，卖点三条，价格放最后。'.repeat(100) };
}

export function fullVersionStore(moduleCount: number): CanvasVersionStore {
  const versions: CanvasVersion[] = Array.from({ length: maxVersions }, (_, i) => {
    const layout = fullLayout(moduleCount, i + 1);
    return { id: `ver-${i + 1}`, title: `改版前 ${i + 1}`, at: baseTime - i * 60_000, layout, camera: { ...layout.view }, origin: 'manual' };
  });
  // The older stores were imported before, so they bring nothing more in.
  const imported = [
    ...Array.from({ length: ceilingSnapshots }, (_, i) => `snapshot:snap-${i + 1}`),
    ...Array.from({ length: ceilingViews }, (_, i) => `view:view-${i + 1}`),
  ];
  return { versions, imported };
}

export function fullBoardSet(moduleCount: number): CanvasBoardSet {
  return {
    activeId: 'board-1',
    boards: Array.from({ length: ceilingBoards }, (_, i) => ({
      id: `board-${i + 1}`,
      name: i === 0 ? '主画布' : `画板 ${i + 1}`,
      layout: fullLayout(moduleCount, 100 + i),
      updatedAt: baseTime + i,
    })),
  };
}

export function fullTemplates(moduleCount: number): CanvasTemplate[] {
  return Array.from({ length: maxUserTemplates }, (_, i) =>
    layoutToTemplate(fullLayout(moduleCount, 200 + i), `我的版式 ${i + 1}`, `tpl-user-${(baseTime + i).toString(36)}`),
  );
}

export function fullSnapshots(moduleCount: number): CanvasSnapshot[] {
  return Array.from({ length: ceilingSnapshots }, (_, i) => ({
    id: `snap-${i + 1}`,
    title: `快照 ${i + 1}`,
    at: baseTime - 86_400_000 - i,
    ...fullLayout(moduleCount, 300 + i),
  }));
}

export function fullViews(): SavedCanvasView[] {
  return Array.from({ length: ceilingViews }, (_, i) => ({
    id: `view-${i + 1}`,
    name: `视角 ${i + 1}`,
    view: { x: i * 10, y: i * 5, scale: 0.5 },
    createdAt: baseTime - i,
  }));
}

export function fullKeyframes(): CanvasKeyframe[] {
  return Array.from({ length: ceilingKeyframes }, (_, i) => ({ id: `kf-${i + 1}`, title: `第 ${i + 1} 帧`, x: i * 455, y: 0, w: 415, h: 737 }));
}
