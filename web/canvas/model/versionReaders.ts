// Readers of the version store and of the two older stores (layout snapshots
// and saved camera views, read only), and the import that turns older records
// into versions once. Readers never fail: malformed entries drop silently.

import { normalizeLayout } from './reader';
import { clampCamera, finiteOr, type CanvasCamera, type CanvasLayout } from './records';
import { limitTitle } from './titles';
import { isFilledText, isNonEmptyText, isObject, isText, member } from './values';
import {
  maxImportedKeys,
  copyLayout,
  maxVersions,
  nextVersionId,
  sortVersions,
  versionTitle,
  type CanvasVersion,
  type CanvasVersionStore,
  type VersionOrigin,
} from './versions';

/** An older layout snapshot, its layout members at the top level of the record. */
export interface CanvasSnapshot extends CanvasLayout {
  id: string;
  title: string;
  at: number;
}

/** An older saved camera view. */
export interface SavedCanvasView {
  id: string;
  name: string;
  view: CanvasCamera;
  createdAt: number;
}

export const maxLegacySnapshots = 20;
export const maxLegacyViews = 12;
export const savedViewNameLimit = 16;

/** The camera of a version or saved view that stored none; a fresh record each time. */
const zeroCamera = (): CanvasCamera => ({ x: 0, y: 0, scale: 1 });

/** Finite members taken, the rest from the fallback, then clamped; not an object gives the fallback as it is. */
export function readCamera(value: unknown, fallback: CanvasCamera): CanvasCamera {
  if (!isObject(value)) return fallback;
  return clampCamera({
    x: finiteOr(member(value, 'x'), fallback.x),
    y: finiteOr(member(value, 'y'), fallback.y),
    scale: finiteOr(member(value, 'scale'), fallback.scale),
  });
}

/** Entries that are objects with a non-empty text id not seen before, in order, up to the limit. */
function* distinctEntries(value: unknown, limit: number): Generator<{ entry: Record<string, unknown>; id: string }> {
  if (!Array.isArray(value)) return;
  const seen = new Set<string>();
  for (const entry of value) {
    if (seen.size >= limit) return;
    if (!isObject(entry)) continue;
    const id = member(entry, 'id');
    if (!isNonEmptyText(id) || seen.has(id)) continue;
    seen.add(id);
    yield { entry, id };
  }
}

function storedLayout(value: unknown): CanvasLayout | null {
  // Absent, null, false, 0 and "" mark a camera-only version.
  if (value === undefined || value === null || value === false || value === 0 || value === '') return null;
  return normalizeLayout(value, { allowEmpty: true });
}

function readOrigin(value: unknown): VersionOrigin {
  return value === 'snapshot' || value === 'view' ? value : 'manual';
}

/** The first 40 valid entries in stored order, then sorted newest first. */
export function readVersions(value: unknown): CanvasVersion[] {
  const versions: CanvasVersion[] = [];
  for (const { entry, id } of distinctEntries(value, maxVersions)) {
    const at = finiteOr(member(entry, 'at'), 0);
    versions.push({
      id,
      title: versionTitle(member(entry, 'title'), at),
      at,
      layout: storedLayout(member(entry, 'layout')),
      camera: readCamera(member(entry, 'camera'), zeroCamera()),
      origin: readOrigin(member(entry, 'origin')),
    });
  }
  return sortVersions(versions);
}

export function readVersionStore(value: unknown): CanvasVersionStore {
  if (!isObject(value) || Array.isArray(value)) return { versions: [], imported: [] };
  const stored = member(value, 'imported');
  // Keys are kept exactly as stored: one with stray spaces matches nothing and its record comes in again.
  const imported = Array.isArray(stored) ? stored.filter(isFilledText).slice(-maxImportedKeys) : [];
  return { versions: readVersions(member(value, 'versions')), imported };
}

export function readLegacySnapshots(value: unknown): CanvasSnapshot[] {
  const snapshots: CanvasSnapshot[] = [];
  for (const { entry, id } of distinctEntries(value, maxLegacySnapshots)) {
    const at = finiteOr(member(entry, 'at'), 0);
    snapshots.push({ id, title: versionTitle(member(entry, 'title'), at), at, ...normalizeLayout(entry, { allowEmpty: true }) });
  }
  return snapshots;
}

export function readLegacyViews(value: unknown): SavedCanvasView[] {
  const views: SavedCanvasView[] = [];
  if (!Array.isArray(value)) return views;
  const seen = new Set<string>();
  for (const entry of value) {
    if (views.length >= maxLegacyViews) break;
    if (!isObject(entry)) continue;
    const storedId = member(entry, 'id');
    const id = (isText(storedId) ? storedId : '').trim();
    const view = member(entry, 'view');
    if (id === '' || seen.has(id) || !isObject(view)) continue;
    seen.add(id);
    const name = member(entry, 'name');
    views.push({
      id,
      name: limitTitle(isText(name) && name.trim() !== '' ? name : '未命名视图', savedViewNameLimit),
      view: readCamera(view, zeroCamera()),
      createdAt: finiteOr(member(entry, 'createdAt'), 0),
    });
  }
  return views;
}

/**
 * Older records not imported before become versions, numbered on from the
 * largest "ver-" in use, snapshots first. Each key is recorded even when the
 * cut to 40 drops its version at once, so a record comes in at most once. The
 * very same store when nothing is new.
 */
export function importLegacyVersions(store: CanvasVersionStore, legacy: { snapshots: unknown; views: unknown }): CanvasVersionStore {
  const known = new Set(store.imported);
  const added: string[] = [];
  const list = [...store.versions];
  const bring = (key: string, version: Omit<CanvasVersion, 'id'>) => {
    if (known.has(key)) return;
    known.add(key);
    added.push(key);
    list.push({ id: nextVersionId(list), ...version });
  };
  for (const snapshot of readLegacySnapshots(legacy.snapshots)) {
    bring(`snapshot:${snapshot.id}`, {
      title: snapshot.title,
      at: snapshot.at,
      layout: copyLayout(snapshot),
      camera: clampCamera(snapshot.view),
      origin: 'snapshot',
    });
  }
  for (const saved of readLegacyViews(legacy.views)) {
    bring(`view:${saved.id}`, { title: saved.name, at: saved.createdAt, layout: null, camera: clampCamera(saved.view), origin: 'view' });
  }
  if (added.length === 0) return store;
  const imported = [...new Set(store.imported), ...added].slice(-maxImportedKeys);
  return { versions: sortVersions(list).slice(0, maxVersions), imported };
}
