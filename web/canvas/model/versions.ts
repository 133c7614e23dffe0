// Versions: named, dated copies of the layout and the camera, one list for the
// whole application, newest first and at most 40. A version owns its layout:
// saving and restoring both copy the records, so no later edit reaches it.

import { nextNumberedId } from './ids';
import { clampCamera, clampScale, roundHalfUp, type CanvasCamera, type CanvasLayout, type Workspace } from './records';
import { limitTitle } from './titles';

export type VersionOrigin = 'manual' | 'snapshot' | 'view';

export interface CanvasVersion {
  /** "ver-" and a whole number; unique within the list. */
  id: string;
  /** 1 to 24 UTF-16 code units, trimmed. */
  title: string;
  /** ms since 1970 UTC; 0 for an imported record that carried none. */
  at: number;
  /** null marks a camera-only version. */
  layout: CanvasLayout | null;
  camera: CanvasCamera;
  origin: VersionOrigin;
}

export interface CanvasVersionStore {
  versions: CanvasVersion[];
  /** "snapshot:" + id or "view:" + id of every older record already imported, oldest first. */
  imported: string[];
}

export type RestoreMode = 'all' | 'layout' | 'camera';

export const restoreModes: readonly RestoreMode[] = ['all', 'layout', 'camera'];

export const restoreModeLabels: Readonly<Record<RestoreMode, string>> = {
  all: '布局 + 镜头',
  layout: '只回布局',
  camera: '只回镜头',
};

export const restoreModeHints: Readonly<Record<RestoreMode, string>> = {
  all: '模块、画框、连线全部搬回去，视角也跟着回去',
  layout: '只搬模块、画框、连线，视角留在现在这儿',
  camera: '只把视角挪回去，一个模块都不动',
};

export const maxVersions = 40;
export const versionTitleLimit = 24;
export const maxImportedKeys = 500;

const two = (n: number) => String(n).padStart(2, '0');

/** Local "MM-DD HH:MM"; "--" for a time that gives no valid date. */
export function formatShortTime(ms: number): string {
  const date = new Date(typeof ms === 'number' ? ms : Number.NaN);
  if (Number.isNaN(date.getTime())) return '--';
  return `${two(date.getMonth() + 1)}-${two(date.getDate())} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

function zoomPercent(camera: CanvasCamera): number {
  return roundHalfUp(clampScale(camera.scale) * 100);
}

export function zoomPercentLabel(camera: CanvasCamera): string {
  return `${zoomPercent(camera)}%`;
}

export function nextVersionId(versions: readonly CanvasVersion[]): string {
  return nextNumberedId(
    versions.map((version) => version.id),
    'ver-',
  );
}

/**
 * New lists of new records with the same fields: the one copy that versions
 * and boards take of a layout. Other members (notes, id, title) stay behind.
 */
export function copyLayout(layout: CanvasLayout): CanvasLayout {
  return {
    modules: layout.modules.map((module) => ({ ...module })),
    frames: layout.frames.map((frame) => ({ ...frame })),
    edges: layout.edges.map((edge) => ({ ...edge })),
    view: { ...layout.view },
  };
}

/** Sorted newest first; equal times keep their order, so a later save at the same time comes after. */
export function sortVersions(versions: CanvasVersion[]): CanvasVersion[] {
  return [...versions].sort((a, b) => b.at - a.at);
}

export function versionTitle(title: unknown, at: number): string {
  const kept = typeof title === 'string' ? limitTitle(title, versionTitleLimit) : '';
  return kept !== '' ? kept : formatShortTime(at);
}

/** The version of the workspace as it stands (its notes excepted); not added to the list. */
export function createVersion(
  workspace: CanvasLayout,
  versions: readonly CanvasVersion[],
  options: { title?: string; at?: number } = {},
): CanvasVersion {
  const at = typeof options.at === 'number' && Number.isFinite(options.at) ? options.at : Date.now();
  return {
    id: nextVersionId(versions),
    title: versionTitle(options.title, at),
    at,
    layout: copyLayout(workspace),
    camera: clampCamera(workspace.view),
    origin: 'manual',
  };
}

/** Inserted by time and cut to 40: on a full list the oldest goes, which may be the new one. */
export function addVersion(versions: CanvasVersion[], version: CanvasVersion): CanvasVersion[] {
  return sortVersions([...versions, version]).slice(0, maxVersions);
}

export function removeVersion(versions: CanvasVersion[], id: string): CanvasVersion[] {
  return versions.some((version) => version.id === id) ? versions.filter((version) => version.id !== id) : versions;
}

export function renameVersion(versions: CanvasVersion[], id: string, text: string): CanvasVersion[] {
  const title = limitTitle(text, versionTitleLimit);
  const index = versions.findIndex((version) => version.id === id);
  if (title === '' || index < 0 || versions[index].title === title) return versions;
  return versions.map((version, i) => (i === index ? { ...version, title } : version));
}

/** "3 块 · 115%", or "仅镜头 · 50%" for a camera-only version. */
export function versionSummary(version: CanvasVersion): string {
  const zoom = zoomPercent(version.camera);
  return version.layout ? `${version.layout.modules.length} 块 · ${zoom}%` : `仅镜头 · ${zoom}%`;
}

export function versionHasLayout(version: CanvasVersion): boolean {
  return version.layout !== null;
}

export function canRestoreVersion(version: CanvasVersion, mode: RestoreMode): boolean {
  return mode === 'camera' || versionHasLayout(version);
}

export function versionCamera(version: CanvasVersion): CanvasCamera {
  return clampCamera(version.camera);
}

/** Modules, frames and edges from a copy of the version's layout; camera and notes stay. */
export function applyVersionLayout(workspace: Workspace, layout: CanvasLayout): Workspace {
  const copy = copyLayout(layout);
  return { ...workspace, modules: copy.modules, frames: copy.frames, edges: copy.edges };
}

/**
 * The workspace with the version's layout, camera or both; the very same
 * workspace when the version has no layout to give. The camera always comes
 * from the version's camera, never from its layout's view.
 */
export function restoreVersion(workspace: Workspace, version: CanvasVersion, mode: RestoreMode = 'all'): Workspace {
  if (!canRestoreVersion(version, mode)) return workspace;
  let restored = workspace;
  if (mode !== 'camera' && version.layout) restored = applyVersionLayout(restored, version.layout);
  if (mode !== 'layout') restored = { ...restored, view: versionCamera(version) };
  return restored;
}
