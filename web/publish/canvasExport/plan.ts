// What a canvas export holds: the pictures and the notes of one frame or of
// the whole canvas, in reading order. Tool panels stay out and are counted.
import { modulesInFrame, type CanvasModule, type ModuleKind, type Workspace } from '../../canvas/model';

export const contentModuleKinds: ReadonlySet<ModuleKind> = new Set<ModuleKind>(['image', 'notes']);

export interface ExportItem {
  /** The module it comes from. */
  id: string;
  kind: 'image' | 'text';
  title: string;
  /** Image items: the source as stored, possibly empty. */
  src?: string;
  /** Text items: the notes, whole and untrimmed. */
  text?: string;
}

export interface ExportPlan {
  /** Empty for the panorama. */
  frameId: string;
  title: string;
  items: ExportItem[];
  /** Tool panels left out. */
  skipped: number;
}

export const panoramaTitle = '画布全景';

export type PlanWorkspace = Pick<Workspace, 'modules' | 'frames' | 'notes'>;

/** By y, then x; the sort is stable, so modules at one position keep their list order. */
function readingOrder(modules: readonly CanvasModule[]): CanvasModule[] {
  return modules.slice().sort((a, b) => a.y - b.y || a.x - b.x);
}

function planOf(modules: readonly CanvasModule[], notes: string, frameId: string, title: string): ExportPlan {
  let skipped = 0;
  for (const module of modules) if (!contentModuleKinds.has(module.kind)) skipped += 1;
  const ordered = readingOrder(modules);
  const items: ExportItem[] = [];
  for (const module of ordered) {
    if (module.kind === 'image') items.push({ id: module.id, kind: 'image', title: module.title || '图片', src: module.src ?? '' });
  }
  // Every notes module shows the same notes: they go in once, after the pictures.
  const firstNotes = ordered.find((module) => module.kind === 'notes');
  if (firstNotes && typeof notes === 'string' && notes.trim() !== '') {
    items.push({ id: firstNotes.id, kind: 'text', title: firstNotes.title || '便签', text: notes });
  }
  return { frameId, title, items, skipped };
}

export function frameExportPlan(workspace: PlanWorkspace, frameId: string): ExportPlan | undefined {
  const frame = workspace.frames.find((candidate) => candidate.id === frameId);
  if (!frame) return undefined;
  return planOf(modulesInFrame(workspace.modules, frame.id), workspace.notes, frame.id, frame.title || '');
}

export function panoramaExportPlan(workspace: PlanWorkspace): ExportPlan {
  return planOf(workspace.modules, workspace.notes, '', panoramaTitle);
}
