// Two short lists of document paths: the files touched most recently and the
// files the user starred. Every change starts from the stored list, not from a
// caller's copy, stores the new list and returns it for the caller's state.
// Paths are compared exactly; nothing is checked against the disk.
import { storageGetJson, storageKeys, storageRemove, storageSetJson } from '../host/storage';

export interface RecentFile {
  path: string;
  name: string;
  createdAt: number;
  lastModifiedAt: number;
  lastOpenedAt: number;
}

export interface FavoriteFile {
  path: string;
  name: string;
  addedAt: number;
}

export const maxRecentFiles = 20;
export const maxFavorites = 50;

export const defaultFileName = '未命名.md';

export function fileBaseName(path: string): string {
  const piece = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return piece === '' ? path : piece;
}

export function fileNameOrDefault(name: string | null | undefined): string {
  return typeof name === 'string' && name.trim() !== '' ? name : defaultFileName;
}

export function htmlFileName(name: string | null | undefined): string {
  return fileNameOrDefault(name).replace(/\.md$/i, '') + '.html';
}

/**
 * The first `limit` usable entries of the stored list. A stored list longer
 * than the cap (an older version, another program) is cut in storage as it is
 * read, so its whole text is parsed once and not at every read after.
 */
function loadPathList<T extends { path: string }>(key: string, limit: number): T[] {
  const stored = storageGetJson<unknown>(key, null);
  if (!Array.isArray(stored)) return [];
  const list: T[] = [];
  for (const item of stored) {
    if (list.length === limit) break;
    if (typeof item === 'object' && item !== null && typeof (item as T).path === 'string') list.push(item as T);
  }
  // Housekeeping only: the list read stands whether or not the store takes it.
  if (stored.length > limit) storageSetJson(key, list, { report: false });
  return list;
}

export function loadRecentFiles(): RecentFile[] {
  return loadPathList<RecentFile>(storageKeys.markdownRecentFiles, maxRecentFiles);
}

export function touchRecentFile(touch: { path: string; lastModifiedAt?: number }): RecentFile[] {
  const now = Date.now();
  const list = loadRecentFiles();
  const existing = list.find((entry) => entry.path === touch.path);
  const entry: RecentFile = {
    path: touch.path,
    name: fileBaseName(touch.path),
    createdAt: typeof existing?.createdAt === 'number' ? existing.createdAt : now,
    lastModifiedAt: typeof touch.lastModifiedAt === 'number' ? touch.lastModifiedAt : now,
    lastOpenedAt: now,
  };
  const next = [entry, ...list.filter((item) => item.path !== touch.path)].slice(0, maxRecentFiles);
  storageSetJson(storageKeys.markdownRecentFiles, next);
  return next;
}

export function removeRecentFile(path: string): RecentFile[] {
  const next = loadRecentFiles().filter((item) => item.path !== path);
  storageSetJson(storageKeys.markdownRecentFiles, next);
  return next;
}

export function clearRecentFiles(): RecentFile[] {
  storageRemove(storageKeys.markdownRecentFiles);
  return [];
}

export function loadFavorites(): FavoriteFile[] {
  return loadPathList<FavoriteFile>(storageKeys.markdownFavorites, maxFavorites);
}

export function toggleFavorite(path: string): FavoriteFile[] {
  const list = loadFavorites();
  const next = list.some((item) => item.path === path)
    ? list.filter((item) => item.path !== path)
    : [{ path, name: fileBaseName(path), addedAt: Date.now() }, ...list].slice(0, maxFavorites);
  storageSetJson(storageKeys.markdownFavorites, next);
  return next;
}
